// A stand-in archive checker for the Windows half of the program table
// (tests/e2e/program_table_test.cpp): Windows stations have a checker of
// their own, and ours needs libzip, which the Windows build has not. Started
// as the servers start the checker,
//
//   arvet.exe <archive path> <report folder>
//
// it hands over the report named by KESTRUM_CANNED_ARCHIVE_REPORT (made by
// our POSIX checker from the same archive) as <report folder>\arvet.rep,
// whole: written beside it first, then moved into place. An archive that
// is not there gets the checker's "cannot open" report instead, so a
// server that names the wrong file shows.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool ReadFileWhole(const std::string& path, std::string& bytes) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return false;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, got);
  std::fclose(in);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string archive = argv[1], folder = argv[2];
  const std::string report = folder + "\\arvet.rep", partial = report + ".tmp";

  std::string bytes;
  const char* canned = std::getenv("KESTRUM_CANNED_ARCHIVE_REPORT");
  const bool archiveThere = GetFileAttributesA(archive.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!archiveThere || !canned || !ReadFileWhole(canned, bytes)) bytes = "ERROR cannot open archive\r\n";

  FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) return 2;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written ||
      !MoveFileExA(partial.c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 2;
  return archiveThere ? 0 : 1;
}
