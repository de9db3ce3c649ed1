/*
 * Creates a unique folder under TMPDIR (or /tmp), resolves helper paths against it and removes the
 * whole tree on destruction. Creating and writing throw on failure; reading, checking existence
 * and cleanup swallow errors instead.
 */
#include "platform/fake/temp_tree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrum-test-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so pattern then names the created folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  // With links resolved, so that it compares equal to what getcwd() reports.
  std::error_code error;
  fs::path canonical = fs::canonical(pattern, error);
  // When the links can't be resolved the path as created is kept.
  root_ = error ? pattern : canonical.string();
}

TempTree::~TempTree() {
  std::error_code error;
  fs::remove_all(root_, error);
}

std::string TempTree::Path(const std::string& relative) const {
  return relative.empty() ? root_ : root_ + "/" + relative;
}

void TempTree::WriteFile(const std::string& relative, const std::string& content) const {
  fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string TempTree::ReadFile(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempTree::Exists(const std::string& relative) const {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link still counts as present.
  return fs::exists(fs::symlink_status(Path(relative), error));
}

void TempTree::MakeFolder(const std::string& relative) const {
  fs::create_directories(Path(relative));
}

std::vector<std::string> TempTree::List(const std::string& relative) const {
  std::vector<std::string> names;
  // Without an error_code this throws when the folder can't be listed.
  for (const auto& entry : fs::directory_iterator(Path(relative))) {
    names.push_back(entry.path().filename().string());
  }
  // Byte order: "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}
