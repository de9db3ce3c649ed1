#include "host_path.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace arvet {
namespace {

namespace fs = std::filesystem;

bool is_separator(char c) { return c == '\\' || c == '/'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Native folder for `letter` in "C=/srv/station;D=/mnt/files". The first
// entry for a letter counts; entries that do not look like "X=folder" are
// ignored.
std::optional<fs::path> drive_root(char letter, std::string_view drive_map) {
  while (!drive_map.empty()) {
    const auto end = drive_map.find(';');
    const std::string_view entry = drive_map.substr(0, end);
    drive_map = end == std::string_view::npos ? std::string_view{} : drive_map.substr(end + 1);
    if (entry.size() >= 3 && entry[1] == '=' && ascii_lower(entry[0]) == ascii_lower(letter)) {
      return fs::path(entry.substr(2));
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> split_components(std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    const std::size_t start = i;
    while (i < rest.size() && !is_separator(rest[i])) ++i;
    if (i > start) parts.push_back(rest.substr(start, i - start));
  }
  return parts;
}

// The entry of `folder` called `name`: exact if present, else the lowest
// case-insensitive match.
std::optional<fs::path> find_entry(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  const fs::path exact = folder / fs::path(name);
  if (fs::exists(exact, ec)) return exact;

  std::optional<std::string> best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (equal_ignoring_case(candidate, name) && (!best || candidate < *best)) {
      best = std::move(candidate);
    }
  }
  if (!best) return std::nullopt;
  return folder / *best;
}

}  // namespace

std::optional<fs::path> resolve_host_path(std::string_view host_path, std::string_view drive_map) {
  if (host_path.empty()) return std::nullopt;

  if (host_path.front() == '/') {
    std::error_code ec;
    fs::path native(host_path);
    if (!fs::exists(native, ec)) return std::nullopt;
    return native;
  }

  fs::path folder;
  std::string_view rest = host_path;
  if (host_path.size() >= 2 && host_path[1] == ':' && is_drive_letter(host_path[0])) {
    auto root = drive_root(host_path[0], drive_map);
    if (!root) return std::nullopt;
    folder = std::move(*root);
    rest.remove_prefix(2);
  } else {
    folder = ".";
  }

  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;

  for (const std::string_view part : split_components(rest)) {
    if (part == ".") continue;
    if (part == "..") return std::nullopt;
    auto next = find_entry(folder, part);
    if (!next) return std::nullopt;
    folder = std::move(*next);
  }
  return folder;
}

std::string_view host_base_name(std::string_view host_path) {
  const auto cut = host_path.find_last_of("\\/:");
  return cut == std::string_view::npos ? host_path : host_path.substr(cut + 1);
}

}  // namespace arvet
