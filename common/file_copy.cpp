#include "common/file_copy.h"

#include <memory>

namespace {

template <typename Sink>
bool Pump(File& source, std::size_t block, Sink sink) {
  std::unique_ptr<char[]> buffer(new char[block]);
  for (;;) {
    std::size_t n = source.Read(buffer.get(), block);
    if (n == 0) return true;
    if (!sink(buffer.get(), n)) return false;
  }
}

}  // namespace

bool AppendFileBytes(Platform& platform, const std::string& path, TextFile& out,
                     std::size_t block) {
  std::unique_ptr<File> source = platform.Open(path, FileMode::Read);
  if (!source) return false;
  return Pump(*source, block, [&](const char* data, std::size_t n) { return out.WriteRaw(data, n); });
}

bool CopyFileBytes(Platform& platform, const std::string& from, const std::string& to,
                   std::size_t block) {
  std::unique_ptr<File> source = platform.Open(from, FileMode::Read);
  if (!source) return false;
  std::unique_ptr<File> target = platform.Open(to, FileMode::Write);
  if (!target) return false;
  return Pump(*source, block, [&](const char* data, std::size_t n) { return target->Write(data, n); });
}
