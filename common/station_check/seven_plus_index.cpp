/*
 * Reads and validates a 7PLUS decode index, either a whole file or a block found through a 4-byte
 * offset at the end of a metafile. ReadSevenPlusIndex loads the raw bytes with ReadAll. Parse then
 * walks them with the Bytes cursor: text lines, then little-endian numbers, then the missing
 * ranges up to an end marker. Any failed check gives no index. The SevenPlusIndex methods turn the
 * size and the missing ranges into a part count and part numbers.
 */
#include "common/station_check/seven_plus_index.h"

#include <memory>

namespace {

// An index is a few bytes per run of missing lines; a file of 8 MB has at
// most 131 072 lines, so even the worst index stays far below this.
constexpr std::int64_t kLargestIndex = 2 * 1024 * 1024;
constexpr std::uint32_t kMostLines = 131072;  // 255 parts of 512 lines, rounded up
constexpr std::uint32_t kEnd = 0xFFFFFFFFu;

// A forward-only cursor over the loaded bytes; a read that would pass the end fails and leaves the
// position where it was.
class Bytes {
 public:
  explicit Bytes(std::string data) : data_(std::move(data)) {}
  bool Text(std::string& out, std::size_t longest) {
    const std::size_t end = data_.find('\n', at_);
    // A line longer than `longest` fails instead of being cut, so an overlong name field rejects
    // the whole index.
    if (end == std::string::npos || end - at_ > longest) return false;
    out = data_.substr(at_, end - at_);
    at_ = end + 1;
    return true;
  }
  bool Number(std::uint32_t& out, int bytes) {
    if (at_ + static_cast<std::size_t>(bytes) > data_.size()) return false;
    out = 0;
    // Little-endian: the last byte is shifted in first, so the bytes 34 12 with bytes = 2 give
    // 0x1234.
    for (int i = bytes - 1; i >= 0; --i) out = (out << 8) | static_cast<unsigned char>(data_[at_ + static_cast<std::size_t>(i)]);
    at_ += static_cast<std::size_t>(bytes);
    return true;
  }

 private:
  std::string data_;
  std::size_t at_ = 0;
};

// Negative and overlong lengths are refused before reading. A read that returns no bytes before
// the buffer is full is a failure, so a file that ends early gives no data rather than a
// zero-padded one.
bool ReadAll(File& file, std::int64_t from, std::int64_t length, std::string& out) {
  if (length < 0 || length > kLargestIndex || !file.Seek(from)) return false;
  out.assign(static_cast<std::size_t>(length), '\0');
  std::size_t have = 0;
  while (have < out.size()) {
    std::size_t got = 0;
    if (!file.Read(out.data() + have, out.size() - have, got) || got == 0) return false;
    have += got;
  }
  return true;
}

std::optional<SevenPlusIndex> Parse(std::string data) {
  Bytes in(std::move(data));
  SevenPlusIndex index;
  std::string magic;
  std::uint32_t timestamp = 0;
  // timestamp is read only to move past it; its value is not kept.
  if (!in.Text(magic, 16) || magic != "7PLUS-index" || !in.Text(index.name83, 12) ||
      !in.Text(index.longName, 60) || !in.Number(timestamp, 4) || !in.Number(index.linesPerPart, 2) ||
      !in.Number(index.missingLines, 4))
    return std::nullopt;
  std::uint32_t counted = 0;
  for (;;) {
    std::uint32_t first = 0, end = 0;
    if (!in.Number(first, 4)) return std::nullopt;
    // kEnd in the place of a range start closes the list; the file size follows it.
    if (first == kEnd) break;
    // Ranges must be non-empty, end within kMostLines and come in ascending order. The
    // back().second test rejects overlap, but touching ranges such as [0,10) and [10,20) pass.
    if (!in.Number(end, 4) || first >= end || end > kMostLines ||
        (!index.missing.empty() && first < index.missing.back().second))
      return std::nullopt;
    index.missing.emplace_back(first, end);
    counted += end - first;
  }
  // The ranges must add up to the stored total: [0,10) and [20,25) need missingLines 15. A
  // linesPerPart of 0 is rejected because Parts and PartsMissingLines divide by it.
  if (!in.Number(index.size, 4) || counted != index.missingLines || index.linesPerPart == 0)
    return std::nullopt;
  return index;
}

}  // namespace

int SevenPlusIndex::Parts() const {
  // Both divisions round up: size 1000 gives (1000 + 61) / 62 = 17 lines, and with 10 lines per
  // part (17 + 9) / 10 = 2 parts.
  const std::uint64_t lines = (static_cast<std::uint64_t>(size) + 61) / 62;
  return static_cast<int>((lines + linesPerPart - 1) / linesPerPart);
}

std::vector<int> SevenPlusIndex::PartsMissingLines() const {
  std::vector<int> parts;
  for (const auto& [first, end] : missing) {
    for (std::uint32_t part = first / linesPerPart + 1; part <= (end - 1) / linesPerPart + 1; ++part)
      if (parts.empty() || parts.back() != static_cast<int>(part)) parts.push_back(static_cast<int>(part));
  }
  return parts;
}

std::optional<SevenPlusIndex> ReadSevenPlusIndex(Platform& platform, const std::string& path,
                                                 bool appendedToMetafile) {
  std::unique_ptr<File> file = platform.Open(path, FileMode::Read);
  if (!file) return std::nullopt;
  const std::int64_t size = file->Size();
  std::int64_t from = 0;
  if (appendedToMetafile) {
    std::string last;
    // The last 4 bytes give where the appended block begins.
    if (size < 4 || !ReadAll(*file, size - 4, 4, last)) return std::nullopt;
    std::uint32_t offset = 0;
    if (!Bytes(last).Number(offset, 4)) return std::nullopt;
    from = offset;
  }
  std::string data;
  // Reads from the start, or from the offset, to the end of the file. An offset past the end makes
  // the length negative, and ReadAll refuses it.
  if (!ReadAll(*file, from, size - from, data)) return std::nullopt;
  std::optional<SevenPlusIndex> index = Parse(std::move(data));
  // An appended block ends where the metafile does, and begins after the
  // file's own bytes.
  if (index && appendedToMetafile && index->size != static_cast<std::uint32_t>(from)) return std::nullopt;
  return index;
}
