#include "tools/arvet/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace arvet {
namespace {

// Makes `text` safe to put in a report field or line: no line breaks or
// other control characters, and (for member names) no field separator.
std::string clean(std::string_view text, bool in_field) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || (in_field && c == ',')) c = '_';
  }
  return out;
}

// Shortens `text` to at most `limit` bytes without splitting a UTF-8 character.
void cut_to(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

std::string format_time(const std::optional<std::time_t>& when, const char* format, const char* unknown) {
  std::tm parts{};
  if (!when || localtime_r(&*when, &parts) == nullptr) return unknown;
  char buffer[32];
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
  return n == 0 ? std::string(unknown) : std::string(buffer, n);
}

}  // namespace

std::string status_line_ok(std::size_t member_count, std::string_view archive_name) {
  std::string line = "OK " + std::to_string(member_count) + (member_count == 1 ? " member in " : " members in ") +
                     clean(archive_name, false);
  cut_to(line, kMaxLine);
  return line;
}

std::string member_line(const Member& member) {
  std::string date = format_time(member.mtime, "%Y-%m-%d", "0000-00-00");
  std::string time = format_time(member.mtime, "%H:%M:%S", "00:00:00");
  if (date.size() != 10) {  // a year outside 0000..9999 would break the fixed width
    date = "0000-00-00";
    time = "00:00:00";
  }

  std::string rest = date + ',' + time + ',' + std::to_string(member.compressed) + ',' +
                     std::to_string(member.uncompressed) + ',';
  std::string name = clean(member.name, true);
  const std::size_t room = kMaxLine - rest.size() - 1;  // the name's own comma
  cut_to(name, room < kMaxField ? room : kMaxField);
  return name + ',' + rest;
}

std::string render_report(std::string_view status, std::span<const Member> members) {
  std::string status_text = clean(status, false);
  cut_to(status_text, kMaxLine);
  std::string text = status_text + "\r\n";
  for (const Member& m : members) text += member_line(m) + "\r\n";
  return text;
}

namespace {

// fsync of a folder, so that a name given in it survives a power cut. A file
// system that can't sync a folder (EINVAL) keeps no entries unwritten.
bool sync_folder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  int result;
  do {
    result = ::fsync(dir);
  } while (result != 0 && errno == EINTR);
  const bool synced = result == 0 || errno == EINVAL;
  ::close(dir);
  return synced;
}

}  // namespace

bool write_report(const std::filesystem::path& folder, std::string_view text) {
  const std::filesystem::path temp = folder / kReportTempName;
  const std::filesystem::path final_path = folder / kReportName;

  bool ok = false;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ok = true;
    const char* data = text.data();
    std::size_t left = text.size();
    while (ok && left > 0) {
      const ssize_t n = ::write(fd, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temp.c_str(), final_path.c_str()) == 0;
    // The new name on the disk too, before the servers act on the report.
    ok = ok && sync_folder(folder);
  }
  if (!ok) {
    // A report left over from an earlier archive must not pass for this one.
    ::unlink(temp.c_str());
    ::unlink(final_path.c_str());
    return false;
  }
  return true;
}

}  // namespace arvet
