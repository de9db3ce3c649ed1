// A private working folder for the fuzz targets: every input is written
// there, the engine runs there, and the folder is emptied after each run.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "do_7plus.h"

namespace sevenplus_fuzz {

inline void EnterScratchFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  char templ[] = "/tmp/sevenplus-fuzz-XXXXXX";
  if (!mkdtemp(templ) || chdir(templ) != 0) std::abort();
  setenv("TZ", "UTC", 1);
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
