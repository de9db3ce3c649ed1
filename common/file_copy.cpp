/*
 * Copies a file's bytes either onto the end of an open TextFile or into a new file through a
 * CompleteFile. Both go through one Pump loop that reads a block and writes what it got until a
 * read returns nothing. A source that can't be opened is told apart from a copy that fails part
 * way.
 */
#include "common/file_copy.h"

#include <memory>

namespace {

// Copies the source into `out`; false on a read or write error.
bool Pump(File& source, std::size_t block, TextFile& out) {
  std::unique_ptr<char[]> buffer(new char[block]);
  for (;;) {
    std::size_t got = 0;
    if (!source.Read(buffer.get(), block, got)) return false;
    // A read that succeeds with zero bytes marks the end; a failed read has already returned false
    // above, so it never ends the copy as if complete.
    if (got == 0) return true;
    if (!out.WriteRaw(buffer.get(), got)) return false;
  }
}

}  // namespace

CopyOutcome AppendFileBytes(Platform& platform, const std::string& path, TextFile& out,
                            std::size_t block) {
  std::unique_ptr<File> source = platform.Open(path, FileMode::Read);
  if (!source) return CopyOutcome::Missing;
  return Pump(*source, block, out) ? CopyOutcome::Copied : CopyOutcome::Failed;
}

CopyOutcome CopyFileBytes(Platform& platform, const std::string& from, const std::string& to,
                          const std::string& workPath, std::size_t block) {
  std::unique_ptr<File> source = platform.Open(from, FileMode::Read);
  if (!source) return CopyOutcome::Missing;
  CompleteFile target;
  if (!target.Open(platform, to, workPath)) return CopyOutcome::NoTarget;
  if (!Pump(*source, block, target.Text())) return CopyOutcome::Failed;  // abandoned
  return target.Commit() ? CopyOutcome::Copied : CopyOutcome::Failed;
}
