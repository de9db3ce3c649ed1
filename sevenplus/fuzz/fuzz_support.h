// A private working folder for the fuzz targets: every input is written
// there, the engine runs there, and the folder is emptied after each run
// and removed when the fuzzer exits.
#pragma once

#include <dirent.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "do_7plus.h"

namespace sevenplus_fuzz {

inline void EmptyScratchFolder();

inline std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

inline void EnterScratchFolder() {
  if (!ScratchFolder().empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/sevenplus-fuzz-XXXXXX";
  if (!mkdtemp(templ.data()) || chdir(templ.c_str()) != 0) std::abort();
  ScratchFolder() = templ;
  std::atexit([] {
    if (chdir(ScratchFolder().c_str()) != 0) return;
    EmptyScratchFolder();
    if (chdir("/") == 0) rmdir(ScratchFolder().c_str());
  });
  setenv("TZ", "UTC", 1);
}

// The date the engine reads from an original (1998-03-01 12:00 UTC), the
// same on every run, so that error reports and correction files kept as
// seeds still match the files they were made for.
inline void DateFile(const char* name) {
  const utimbuf times{888753600, 888753600};
  if (utime(name, &times) != 0) std::abort();
}

inline void PutFile(const char* name, const void* data, std::size_t n) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (n) std::fwrite(data, 1, n, f);
  std::fclose(f);
}

inline std::string GetFile(const char* name) {
  std::string s;
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

inline void EmptyScratchFolder() {
  DIR* d = opendir(".");
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") unlink(n.c_str());
  }
  closedir(d);
}

inline int Call(std::string cmdline) { return Do_7plus(cmdline.data()); }

}  // namespace sevenplus_fuzz
