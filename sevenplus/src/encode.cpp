// Encoding: splits an original into part files (base.7pl, or base.p01 and
// on), each a header line, the long-name line in the first part, the code
// lines and a stop line carrying the original's timestamp.
#include <algorithm>
#include <cstring>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {
namespace {

// Pads text to 62 characters and finishes it as a marked line.
std::string_view MarkedLine(std::string content, char padding, unsigned char flag, char* line) {
  content.resize(62, padding);
  std::memcpy(line, content.data(), 62);
  FinishMarkedLine(line, flag);
  return std::string_view(line, kLineChars);
}

}  // namespace

int Engine::Encode(const std::string& input, const std::string& outArg) {
  auto path = os::FindFile(os::FolderOf(input), os::NameOf(input));
  if (!path) {
    report_.Alert(Fmt("'%s' does not exist. Stopped.", input.c_str()));
    return kNotFound;
  }
  const std::int64_t size = os::FileSize(*path).value_or(0);
  if (size == 0) {
    report_.Line();
    report_.Line(Fmt("'%s' is empty; a file of no bytes cannot be encoded.", input.c_str()));
    return kEmptyFile;
  }
  const EncodedNames names = MakeNames(os::NameOf(*path));
  if (names.truncated) {
    report_.Line();
    report_.Alert("The original's name is longer than 60 characters.");
    report_.Line(Fmt("It travels as \"%s\" instead of \"%s\".", names.longName.c_str(), os::NameOf(*path).c_str()));
  }
  if (size > kMaxFileSize) {
    report_.Alert("The file is too big: it would need more than 255 parts. Stopped.");
    return kTooManyParts;
  }
  long block = RequestedBlock(options_, size);
  if (block <= 0 || block > size) block = static_cast<long>(size);
  if (block > kMaxLinesPerPart * kDataBytes) {
    block = kMaxLinesPerPart * kDataBytes;
    report_.Line("Parts are limited to 512 lines each.");
  }
  const int linesPerPart = static_cast<int>((block + kDataBytes - 1) / kDataBytes);
  const std::int64_t partCount = (size + block - 1) / block;
  if (partCount > kMaxParts) {
    report_.Alert(Fmt("This part size would give %lld parts; at most 255 are possible. Choose larger parts. Stopped.",
                      static_cast<long long>(partCount)));
    return kTooManyParts;
  }
  const int parts = static_cast<int>(partCount);
  Geometry geometry;
  geometry.size = size;
  geometry.linesPerPart = linesPerPart;
  geometry.parts = parts;
  geometry.totalLines = static_cast<long>((size + kDataBytes - 1) / kDataBytes);

  report_.Section("Encoding");
  if (options_.haveRange) {
    long first = 0;
    if (!options_.rangeBad)
      for (const PartRange& range : options_.ranges)
        if (first == 0 || range.first < first) first = range.first;
    if (options_.rangeBad || first > parts) {
      report_.Alert(options_.rangeBad
                        ? "The list of parts to encode cannot be read. Stopped."
                        : Fmt("Part %ld was asked for, but the file has only %d parts. Stopped.", first, parts));
      return kWriteError;
    }
  }

  std::string outFolder = outArg;
  if (!outFolder.empty() && !os::IsSeparator(outFolder.back())) outFolder += '/';
  const std::string baseUp = Upper(names.base83);
  const std::string name83Up = Upper(names.Name83());
  auto partName = [&](int part) {
    return parts == 1 ? names.base83 + ".7pl" : names.base83 + Fmt(".p%02x", part);
  };

  FilePtr in(os::Open(*path, "rb"));
  if (!in) {
    report_.Alert(Fmt("'%s' cannot be read. Stopped.", input.c_str()));
    return kNotFound;
  }
  const std::uint32_t timestamp = os::DosTime(*path);
  const std::string lineEnd = options_.LineEnd();
  // A part is made in memory and written in one go.
  std::string partText;
  auto put = [&](std::string_view line) {
    partText.append(line);
    partText.append(lineEnd);
  };
  // A part's bytes are read in one go; a short last line is padded with
  // zero bytes in `data`.
  std::vector<unsigned char> partData(static_cast<std::size_t>(linesPerPart) * kDataBytes);
  unsigned char data[kDataBytes];
  char text[kLineChars + 1];

  for (int part = 1; part <= parts; ++part) {
    if (!options_.WantsPart(part)) continue;
    const std::string outPath = outFolder + partName(part);
    // Each part is written under its work name and gets its name whole.
    const std::string workPath = os::WorkPathOf(outPath);
    if (os::IsFile(outPath)) report_.Line(Fmt("Replaced the existing '%s'.", outPath.c_str()));
    FilePtr partFile(os::Open(workPath, "wb"));
    if (!partFile) {
      report_.Line();
      report_.Alert(Fmt("'%s' cannot be written. Stopped.", outPath.c_str()));
      return kWriteError;
    }
    const long lines = geometry.LinesIn(part);
    partText.clear();
    put(MarkedLine(Fmt(" go_7+. %03d of %03d %-12s %07lld %04lX %03X (7PLUS v2.2) ", part, parts,
                            name83Up.c_str(), static_cast<long long>(size), static_cast<unsigned long>(lines * 64),
                            linesPerPart),
                        ' ', '*', text));
    if (part == 1) put(MarkedLine("/" + names.longName, '/', '*', text));
    // A part that cannot be finished is removed, not left cut short.
    auto drop = [&] {
      partFile.reset();
      os::RemoveBestEffort(workPath);
    };
    const std::int64_t start = static_cast<std::int64_t>(part - 1) * linesPerPart * kDataBytes;
    if (std::fseek(in.get(), static_cast<long>(start), SEEK_SET) != 0) {
      drop();
      report_.Alert(Fmt("'%s' cannot be read. Stopped.", input.c_str()));
      return kNotFound;
    }
    const std::size_t partBytes =
        static_cast<std::size_t>(std::min<std::int64_t>(lines * kDataBytes, size - start));
    const std::size_t got = std::fread(partData.data(), 1, partBytes, in.get());
    std::size_t offset = 0;
    for (long line = 0; line < lines; ++line) {
      const std::size_t want = geometry.BytesOf(geometry.Absolute(part, line));
      if (offset + want > got) {
        drop();
        report_.Alert(Fmt("'%s' changed while it was read. Stopped.", input.c_str()));
        return kWriteError;
      }
      const unsigned char* bytes = partData.data() + offset;
      if (want < kDataBytes) {
        std::memset(data, 0, sizeof data);
        std::memcpy(data, bytes, want);
        bytes = data;
      }
      EncodeCodeLine(bytes, static_cast<unsigned>(line), text);
      put(std::string_view(text, kLineChars));
      offset += want;
    }
    const std::string stop = parts == 1
                                 ? Fmt(" stop_7+. (%s.7PL) [%X]", baseUp.c_str(), timestamp)
                                 : Fmt(" stop_7+. (%s.P%02X/%02X) [%X]", baseUp.c_str(), part, parts, timestamp);
    put(MarkedLine(stop, ' ', 0xDB, text));
    const bool written = std::fwrite(partText.data(), 1, partText.size(), partFile.get()) == partText.size();
    const bool closed = std::fclose(partFile.release()) == 0;
    if (!written || !closed || !os::Rename(workPath, outPath)) {
      os::RemoveBestEffort(workPath);
      report_.Line();
      report_.Alert(Fmt("Writing '%s' failed; it was removed. Stopped.", outPath.c_str()));
      return kWriteError;
    }
  }
  if (parts == 1)
    report_.Line(Fmt("Wrote '%s'.", (outFolder + partName(1)).c_str()));
  else
    report_.Line(Fmt("Wrote the parts '%s' to '%s'.", (outFolder + partName(1)).c_str(),
                     (outFolder + partName(parts)).c_str()));
  report_.Line();
  report_.Line("Encoding finished without errors.");
  return kOk;
}

}  // namespace sevenplus
