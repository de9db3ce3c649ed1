// Helpers shared by the engine's tests: temporary trees, file contents,
// times in UTC and calling Do_7plus from inside a folder.
#pragma once

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>

#include "do_7plus.h"

namespace sevenplus_test {

namespace fs = std::filesystem;

// DOS timestamps are local time; the vectors were made in UTC.
inline void UseUtc() {
  setenv("TZ", "UTC", 1);
  tzset();
}

inline std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const fs::path& p, const std::string& data) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// "2021-06-07 08:09:10" (UTC) as seconds since the epoch.
inline std::time_t ParseUtc(const std::string& s) {
  std::tm t{};
  std::istringstream in(s);
  char dash1, dash2, colon1, colon2;
  in >> t.tm_year >> dash1 >> t.tm_mon >> dash2 >> t.tm_mday >> t.tm_hour >> colon1 >> t.tm_min >> colon2 >> t.tm_sec;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return timegm(&t);
}

inline void SetMtime(const fs::path& p, std::time_t when) {
  struct timeval tv[2] = {{when, 0}, {when, 0}};
  utimes(p.c_str(), tv);
}

inline std::time_t Mtime(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mtime;
}

// Regular files below root, as paths relative to root with '/'.
inline std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
  return out;
}

// A fresh, empty folder that is removed again at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "sevenplus-XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Calls Do_7plus with `dir` as the current folder.
inline int RunIn(const fs::path& dir, const std::string& cmdline) {
  fs::path back = fs::current_path();
  fs::current_path(dir);
  std::vector<char> buf(cmdline.begin(), cmdline.end());
  buf.push_back('\0');
  int rc = Do_7plus(buf.data());
  fs::current_path(back);
  return rc;
}

// The lines of 7plus.out that programs read.
inline std::multiset<std::string> SuccessLines(const std::string& report) {
  std::multiset<std::string> out;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Decoding successful! ", 0) == 0 || line.rfind("Correction successful! ", 0) == 0)
      out.insert(line);
  }
  return out;
}

}  // namespace sevenplus_test
