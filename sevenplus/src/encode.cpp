// Encoding: splits an original into part files (base.7pl, or base.p01 and
// on), each a header line, the long-name line in the first part, the code
// lines and a stop line carrying the original's timestamp.
#include <algorithm>
#include <cstring>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {

// One encoding: the original, how it is split and named, and the text of
// the part being made.
struct Engine::Encoding {
  enum class Made { Part, Unreadable, Changed };

  std::string PartName(int part) const {
    return geometry.parts == 1 ? names.base83 + ".7pl" : names.base83 + Fmt(".p%02x", part);
  }
  // Makes the text of a part in memory: Part, or why it could not be made.
  Made MakePart(int part);

  std::string input;  // as it was named in the call
  EncodedNames names;
  std::string name83Up, baseUp;  // the 8.3 name and its base in upper case
  Geometry geometry;
  std::string outFolder;  // "" or ending in a separator
  FilePtr original;
  std::uint32_t timestamp = 0;
  std::string lineEnd;
  std::string partText;                 // a part is made in memory and written in one go
  std::vector<unsigned char> partData;  // a part's bytes, read in one go

 private:
  void Put(std::string_view line);
  // Puts the code lines of a part from the `got` bytes read; false if
  // fewer were read than the part holds.
  bool PutCodeLines(int part, std::size_t got);
};

namespace {

// Pads text to 62 characters and finishes it as a marked line.
std::string_view MarkedLine(std::string content, char padding, unsigned char flag, char* line) {
  content.resize(62, padding);
  std::memcpy(line, content.data(), 62);
  FinishMarkedLine(line, flag);
  return std::string_view(line, kLineChars);
}

}  // namespace

void Engine::Encoding::Put(std::string_view line) {
  partText.append(line);
  partText.append(lineEnd);
}

Engine::Encoding::Made Engine::Encoding::MakePart(int part) {
  const long lines = geometry.LinesIn(part);
  char text[kLineChars + 1];
  partText.clear();
  Put(MarkedLine(Fmt(" go_7+. %03d of %03d %-12s %07lld %04lX %03X (7PLUS v2.2) ", part, geometry.parts,
                     name83Up.c_str(), static_cast<long long>(geometry.size), static_cast<unsigned long>(lines * 64),
                     geometry.linesPerPart),
                 ' ', '*', text));
  if (part == 1) Put(MarkedLine("/" + names.longName, '/', '*', text));
  const std::int64_t start = static_cast<std::int64_t>(part - 1) * geometry.linesPerPart * kDataBytes;
  if (std::fseek(original.get(), static_cast<long>(start), SEEK_SET) != 0) return Made::Unreadable;
  const std::size_t partBytes = static_cast<std::size_t>(std::min<std::int64_t>(lines * kDataBytes, geometry.size - start));
  if (!PutCodeLines(part, std::fread(partData.data(), 1, partBytes, original.get()))) return Made::Changed;
  const std::string stop =
      geometry.parts == 1
          ? Fmt(" stop_7+. (%s.7PL) [%X]", baseUp.c_str(), timestamp)
          : Fmt(" stop_7+. (%s.P%02X/%02X) [%X]", baseUp.c_str(), part, geometry.parts, timestamp);
  Put(MarkedLine(stop, ' ', 0xDB, text));
  return Made::Part;
}

bool Engine::Encoding::PutCodeLines(int part, std::size_t got) {
  // A short last line is padded with zero bytes in `data`.
  unsigned char data[kDataBytes];
  char text[kLineChars + 1];
  std::size_t offset = 0;
  const long lines = geometry.LinesIn(part);
  for (long line = 0; line < lines; ++line) {
    const std::size_t want = geometry.BytesOf(geometry.Absolute(part, line));
    if (offset + want > got) return false;
    const unsigned char* bytes = partData.data() + offset;
    if (want < kDataBytes) {
      std::memset(data, 0, sizeof data);
      std::memcpy(data, bytes, want);
      bytes = data;
    }
    EncodeCodeLine(bytes, static_cast<unsigned>(line), text);
    Put(std::string_view(text, kLineChars));
    offset += want;
  }
  return true;
}

int Engine::Encode(const std::string& input, const std::string& outArg) {
  Encoding job;
  job.input = input;
  auto path = os::FindFile(os::FolderOf(input), os::NameOf(input));
  if (!path) {
    report_.Alert(Fmt("'%s' does not exist. Stopped.", input.c_str()));
    return kNotFound;
  }
  if (const int refused = PlanParts(job, *path)) return refused;
  report_.Section("Encoding");
  if (const int refused = CheckPartRange(job.geometry.parts)) return refused;
  job.outFolder = outArg;
  if (!job.outFolder.empty() && !os::IsSeparator(job.outFolder.back())) job.outFolder += '/';
  job.original.reset(os::Open(*path, "rb"));
  if (!job.original) {
    report_.Alert(Fmt("'%s' cannot be read. Stopped.", input.c_str()));
    return kNotFound;
  }
  job.timestamp = os::DosTime(*path);
  job.lineEnd = options_.LineEnd();
  job.partData.resize(static_cast<std::size_t>(job.geometry.linesPerPart) * kDataBytes);
  for (int part = 1; part <= job.geometry.parts; ++part) {
    if (!options_.WantsPart(part)) continue;
    if (const int failed = WritePart(job, part)) return failed;
  }
  const std::string first = job.outFolder + job.PartName(1);
  if (job.geometry.parts == 1)
    report_.Line(Fmt("Wrote '%s'.", first.c_str()));
  else
    report_.Line(Fmt("Wrote the parts '%s' to '%s'.", first.c_str(),
                     (job.outFolder + job.PartName(job.geometry.parts)).c_str()));
  report_.Line();
  report_.Line("Encoding finished without errors.");
  return kOk;
}

// The original's names and size, and how it is split into parts. Returns
// kOk, or the result the call stops with.
int Engine::PlanParts(Encoding& job, const std::string& path) {
  const std::int64_t size = os::FileSize(path).value_or(0);
  if (size == 0) {
    report_.Line();
    report_.Line(Fmt("'%s' is empty; a file of no bytes cannot be encoded.", job.input.c_str()));
    return kEmptyFile;
  }
  job.names = MakeNames(os::NameOf(path));
  job.name83Up = Upper(job.names.Name83());
  job.baseUp = Upper(job.names.base83);
  if (job.names.truncated) {
    report_.Line();
    report_.Alert("The original's name is longer than 60 characters.");
    report_.Line(Fmt("It travels as \"%s\" instead of \"%s\".", job.names.longName.c_str(), os::NameOf(path).c_str()));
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
  const std::int64_t partCount = (size + block - 1) / block;
  if (partCount > kMaxParts) {
    report_.Alert(Fmt("This part size would give %lld parts; at most 255 are possible. Choose larger parts. Stopped.",
                      static_cast<long long>(partCount)));
    return kTooManyParts;
  }
  Geometry& geometry = job.geometry;
  geometry.size = size;
  geometry.linesPerPart = static_cast<int>((block + kDataBytes - 1) / kDataBytes);
  geometry.parts = static_cast<int>(partCount);
  geometry.totalLines = static_cast<long>((size + kDataBytes - 1) / kDataBytes);
  return kOk;
}

// The parts asked for with -r must be readable and begin within the file.
int Engine::CheckPartRange(int parts) {
  if (!options_.haveRange) return kOk;
  long first = 0;
  if (!options_.rangeBad)
    for (const PartRange& range : options_.ranges)
      if (first == 0 || range.first < first) first = range.first;
  if (!options_.rangeBad && first <= parts) return kOk;
  report_.Alert(options_.rangeBad
                    ? "The list of parts to encode cannot be read. Stopped."
                    : Fmt("Part %ld was asked for, but the file has only %d parts. Stopped.", first, parts));
  return kWriteError;
}

// Makes a part and writes it under its work name, which it loses once it
// is whole. Returns kOk, or the result the call stops with.
int Engine::WritePart(Encoding& job, int part) {
  const std::string outPath = job.outFolder + job.PartName(part);
  const std::string workPath = os::WorkPathOf(outPath);
  if (os::IsFile(outPath)) report_.Line(Fmt("Replaced the existing '%s'.", outPath.c_str()));
  FilePtr partFile(os::Open(workPath, "wb"));
  if (!partFile) {
    report_.Line();
    report_.Alert(Fmt("'%s' cannot be written. Stopped.", outPath.c_str()));
    return kWriteError;
  }
  const Encoding::Made made = job.MakePart(part);
  if (made != Encoding::Made::Part) {
    // A part that cannot be finished is removed, not left cut short.
    partFile.reset();
    os::RemoveBestEffort(workPath);
    if (made == Encoding::Made::Unreadable) {
      report_.Alert(Fmt("'%s' cannot be read. Stopped.", job.input.c_str()));
      return kNotFound;
    }
    report_.Alert(Fmt("'%s' changed while it was read. Stopped.", job.input.c_str()));
    return kWriteError;
  }
  const std::string& text = job.partText;
  const bool written = std::fwrite(text.data(), 1, text.size(), partFile.get()) == text.size();
  const bool closed = std::fclose(partFile.release()) == 0;
  if (!written || !closed || !os::Rename(workPath, outPath)) {
    os::RemoveBestEffort(workPath);
    report_.Line();
    report_.Alert(Fmt("Writing '%s' failed; it was removed. Stopped.", outPath.c_str()));
    return kWriteError;
  }
  return kOk;
}

}  // namespace sevenplus
