// How an original is split into parts, and the marked lines that frame a
// part file: the header line (part number, 8.3 name, size, lines per part)
// and the stop line with the original's timestamp.
#include "engine_internal.h"
#include "names.h"

namespace sevenplus {
namespace {

// Reads the timestamp of a stop line; false if the line does not carry one.
[[nodiscard]] bool StopLineTimestamp(std::string line, std::uint32_t& timestamp) {
  if (!MiniCrcValid(line) && !RepairLine(line, true)) return false;
  if (!StartsWith(line, " stop_7+. ")) return false;
  auto words = Words(std::string_view(line).substr(10));
  if (words.size() < 2 || words[1].size() < 3 || words[1].front() != '[') return false;
  std::string_view hex = words[1].substr(1);
  std::size_t close = hex.find(']');
  if (close == std::string_view::npos) return false;
  long value;
  if (!ParseNumber(hex.substr(0, close), 16, value, 8)) return false;
  timestamp = static_cast<std::uint32_t>(value);
  return true;
}

// How a part's header line starts.
constexpr std::string_view kHeaderStart = " go_7+.";

}  // namespace

bool Geometry::Set(std::int64_t fileSize, int lines, int partCount) {
  if (fileSize < 1 || fileSize > kMaxFileSize || lines < 1 || lines > kMaxLinesPerPart || partCount < 1 ||
      partCount > kMaxParts)
    return false;
  size = fileSize;
  linesPerPart = lines;
  parts = partCount;
  totalLines = static_cast<long>((fileSize + kDataBytes - 1) / kDataBytes);
  return static_cast<long>(partCount - 1) * lines < totalLines && totalLines <= static_cast<long>(partCount) * lines;
}

long Geometry::LinesIn(int part) const {
  if (part < 1 || part > parts) return 0;
  return part < parts ? linesPerPart : totalLines - static_cast<long>(parts - 1) * linesPerPart;
}

std::size_t Geometry::BytesOf(long absLine) const {
  if (absLine == totalLines - 1) {
    std::int64_t rest = size % kDataBytes;
    return static_cast<std::size_t>(rest == 0 ? kDataBytes : rest);
  }
  return kDataBytes;
}

bool Header::SameFileAs(const Header& other) const {
  return geometry.parts == other.geometry.parts && EqualIgnoringCase(name83, other.name83) &&
         geometry.size == other.geometry.size && geometry.linesPerPart == other.geometry.linesPerPart;
}

HeaderStatus ReadHeader(LineReader& in, Header& header) {
  std::string chunk;
  if (!in.NextStartingWith(chunk, kHeaderStart)) return HeaderStatus::NotFound;
  std::string line(Content(chunk));
  // A mended line passes the check it was mended for.
  const bool checked = MiniCrcValid(line) || RepairLine(line, true);
  if (!HasMarker(line)) return HeaderStatus::Bit8;
  if (!checked || line.size() < 8) return HeaderStatus::Corrupt;
  auto words = Words(std::string_view(line).substr(8));
  if (words.size() < 10) return HeaderStatus::Corrupt;
  long part, parts, size, linesPerPart;
  if (!ParseNumber(words[0], 10, part, 3) || !ParseNumber(words[2], 10, parts, 3) ||
      !ParseNumber(words[4], 10, size, 7) || !ParseNumber(words[6], 16, linesPerPart, 3) ||
      !Valid83Word(words[3]) || words[9].size() < 4)
    return HeaderStatus::Corrupt;
  Geometry geometry;
  if (!geometry.Set(size, static_cast<int>(linesPerPart), static_cast<int>(parts)) || part < 1 || part > parts)
    return HeaderStatus::Corrupt;
  header.part = static_cast<int>(part);
  header.name83 = std::string(words[3]);
  header.geometry = geometry;
  header.flag = static_cast<unsigned char>(words[9][3]);
  return HeaderStatus::Ok;
}

bool ReadStopTimestamp(LineReader& in, std::uint32_t& timestamp) {
  std::string chunk;
  const bool found =
      in.NextStartingWith(chunk, " stop_7+") && StopLineTimestamp(std::string(Content(chunk)), timestamp);
  // Back to just after the header line, read from this file before.
  in.Restart();
  while (in.Next(chunk) && !StartsWith(chunk, kHeaderStart)) {
  }
  return found;
}

bool NextSoundLine(LineReader& in, std::string& chunk, std::string& mended, SoundLine& sound) {
  while (in.Next(chunk)) {
    const std::string_view text = Content(chunk);
    if (StartsWith(text, " stop_7+")) return false;
    if (CheckOrRepairCodeLine(text, mended, sound)) return true;
  }
  return false;
}

}  // namespace sevenplus
