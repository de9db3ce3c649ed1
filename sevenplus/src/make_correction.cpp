// Answering an error report: reads which lines the receiver is missing
// and writes them from the original as correction files (base.cor, then
// base.c01, ... when one file would grow past the part size).
#include <algorithm>
#include <cstring>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {
namespace {

struct ReportRequest {
  std::string name83;
  long linesPerPart = 0;
  std::string longName;
  bool haveLongName = false;
  long size = 0;  // 0 when the report gives none
  std::uint32_t timestamp = 0;
  // Part number and the lines asked for in it.
  std::vector<std::pair<long, std::vector<long>>> sections;
};

// Reads the error report's request. Lines are read whole (up to 1 KB), so
// a long name in the report line is read in full.
bool ReadRequest(std::FILE* f, ReportRequest& request) {
  std::fseek(f, 0, SEEK_SET);
  LineReader in(f, 1024);
  std::string chunk;
  bool found = false;
  while (in.Next(chunk))
    if (StartsWith(chunk, "7PLUS ")) {
      found = true;
      break;
    }
  if (!found || !StartsWith(chunk, "7PLUS error report:")) return false;
  // "7PLUS error report: NAME.EXT linesPerPart [/long name/] [size]"
  std::string_view rest = Content(chunk).substr(19);
  auto skipBlanks = [&] {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  };
  auto nextWord = [&] {
    skipBlanks();
    std::string_view word = rest.substr(0, rest.find(' '));
    rest.remove_prefix(word.size());
    return word;
  };
  request.name83 = std::string(nextWord());
  if (!Valid83Word(request.name83) || !ParseNumber(nextWord(), 16, request.linesPerPart, 3)) return false;
  skipBlanks();
  if (!rest.empty() && rest.front() == '/') {
    std::size_t end = rest.find('/', 1);
    if (end == std::string_view::npos) return false;
    request.longName = std::string(rest.substr(1, end - 1));
    request.haveLongName = true;
    rest.remove_prefix(end + 1);
  }
  std::string_view sizeWord = nextWord();
  if (!sizeWord.empty() && !ParseNumber(sizeWord, 10, request.size, 7)) return false;

  // Then per part: its number, the missing lines, FFF; 00 ends the list
  // and [timestamp] the request.
  bool expectPart = true, listDone = false;
  std::size_t entries = 0;
  while (in.Next(chunk)) {
    for (std::string_view word : Words(Content(chunk))) {
      if (word.front() == '[') {
        request.timestamp = BracketedHex(word);
        return true;
      }
      if (listDone) continue;
      long value;
      if (!ParseNumber(word, 16, value, 3)) {
        listDone = true;
        continue;
      }
      if (expectPart) {
        if (value == 0) {
          listDone = true;
          continue;
        }
        if (request.sections.size() >= 2 * kMaxParts) return false;
        request.sections.emplace_back(value, std::vector<long>());
        expectPart = false;
      } else if (value == 0xFFF) {
        expectPart = true;
      } else {
        if (++entries > static_cast<std::size_t>(kMaxParts) * kMaxLinesPerPart) return false;
        request.sections.back().second.push_back(value);
      }
    }
  }
  return true;
}

}  // namespace

int Engine::MakeCorrection(const std::string& errArg, const std::string& originalArg) {
  auto errPath = os::FindFile(os::FolderOf(errArg), os::NameOf(errArg));
  FilePtr errFile(errPath ? os::Open(*errPath, "rb") : nullptr);
  if (!errFile) {
    report_.Alert(Fmt("'%s' cannot be opened. Stopped.", errArg.c_str()));
    return kNotFound;
  }
  switch (CheckTextCrc(errFile.get(), "7PLUS error", "00\n")) {
    case TextCheck::NoStart:
      report_.Line();
      report_.Alert(Fmt("'%s' is not an error report: its '7PLUS error' line is missing. Stopped.", errArg.c_str()));
      return kBadReport;
    case TextCheck::Bad:
      report_.Alert(Fmt("'%s' is damaged: its CRC does not match. Stopped.", errArg.c_str()));
      return kBadReport;
    case TextCheck::NoCrc:
      report_.Line();
      report_.Line(Fmt("'%s' carries no CRC line; it may be damaged or very old. Using it anyway.", errArg.c_str()));
      break;
    case TextCheck::Ok:
      break;
  }
  ReportRequest request;
  if (!ReadRequest(errFile.get(), request) || request.linesPerPart < 1 || request.linesPerPart > kMaxLinesPerPart) {
    report_.Alert(Fmt("'%s' cannot be read as an error report. Stopped.", errArg.c_str()));
    return kBadReport;
  }
  errFile.reset();
  const std::string origName = request.haveLongName ? request.longName : Lower(request.name83);
  if (!IsDecodedFileName(origName)) {
    report_.Alert("The error report names no plain file name. Stopped.");
    return kBadReport;
  }
  std::optional<std::string> origPath;
  if (originalArg.empty()) origPath = os::FindFile("", origName);
  else if (os::IsSeparator(originalArg.back())) origPath = os::FindFile(originalArg, origName);
  else origPath = os::FindFile(os::FolderOf(originalArg), os::NameOf(originalArg));
  if (!origPath) {
    report_.Alert(Fmt("The original '%s' does not exist. Stopped.", origName.c_str()));
    return kNotFound;
  }
  const std::int64_t size = os::FileSize(*origPath).value_or(0);
  if (request.size && request.size != size) {
    report_.Alert("The original's size is not the one in the error report. Stopped.");
    return kSizeDiffers;
  }
  Geometry geometry;
  const long total = static_cast<long>((size + kDataBytes - 1) / kDataBytes);
  const long parts = (total + request.linesPerPart - 1) / request.linesPerPart;
  bool inRange = size > 0 && geometry.Set(size, static_cast<int>(request.linesPerPart),
                                          static_cast<int>(std::min<long>(parts, 999)));
  for (const auto& [part, lines] : request.sections) {
    if (!inRange) break;
    if (part < 1 || part > geometry.parts) inRange = false;
    for (long line : lines)
      if (line >= geometry.LinesIn(static_cast<int>(part))) inRange = false;
  }
  if (!inRange) {
    report_.Alert("The error report asks for lines beyond the end of the original. Stopped.");
    return kBadReport;
  }
  FilePtr original(os::Open(*origPath, "rb"));
  if (!original) {
    report_.Alert(Fmt("The original '%s' cannot be read. Stopped.", origName.c_str()));
    return kNotFound;
  }
  report_.Section("Making a correction file");

  const std::uint32_t timestamp = os::DosTime(*origPath);
  const std::string nameUp = Upper(request.name83);
  // The correction files are named after the original's 8.3 base name, made
  // safe as a received name with one dot (base.cor, base.c01, ...).
  std::string base = Lower(Base83Of(request.name83));
  std::replace(base.begin(), base.end(), '.', '_');
  base = SafeFileName(base);
  const std::string firstLine = " go_text. " + Base83Of(nameUp) + ".COR";
  std::string headLine =
      "7PLUS correction: " + nameUp + Fmt(" %lld %03lX", static_cast<long long>(size), request.linesPerPart);
  if (timestamp) headLine += Fmt(" [%X]", timestamp);
  const std::uint64_t limit = CorrectionLimit(options_);

  int fileNo = 0;
  FilePtr corFile;
  std::optional<CrcTextWriter> out;
  bool ok = true;  // every file ended so far was written completely
  std::string lastName;
  std::vector<std::string> made;  // the correction files begun
  auto startFile = [&]() {
    // Receivers look for base.cor and base.c01 to base.cff only.
    if (fileNo > 255) return false;
    lastName = fileNo == 0 ? base + ".cor" : base + Fmt(".c%02x", fileNo);
    // Written under its work name; all of them get their names once whole.
    const std::string path = OutputPath("", lastName);
    corFile.reset(os::Open(os::WorkPathOf(path), "wb"));
    if (!corFile) return false;
    made.push_back(path);
    out.emplace(corFile.get(), options_.LineEnd());
    out->Line(firstLine);
    out->Covered(headLine);
    return true;
  };
  auto endFile = [&]() {
    out->Covered(" P00:");
    out->End();
    ok = CloseWritten(corFile, out->Ok()) && ok;
  };
  auto nextFile = [&]() {
    endFile();
    ++fileNo;
    return ok && startFile();
  };
  bool going = startFile();
  bool readOk = true;
  bool firstSection = true;
  unsigned char data[kDataBytes];
  char line[kLineChars];
  for (std::size_t section = 0; going && section < request.sections.size(); ++section) {
    const auto& [part, lines] = request.sections[section];
    if (out->Count() > limit && !nextFile()) {
      going = false;
      break;
    }
    out->Covered(Fmt(firstSection ? " P%02lx:" : " P%02lX:", part));
    firstSection = false;
    for (long number : lines) {
      if (out->Count() > limit) {
        if (!nextFile()) {
          going = false;
          break;
        }
        out->Covered(Fmt(" P%02lX:", part));
      }
      out->Covered(Fmt(" L%03lX:", number));
      const long absLine = geometry.Absolute(static_cast<int>(part), number);
      std::memset(data, 0, sizeof data);
      if (std::fseek(original.get(), absLine * kDataBytes, SEEK_SET) != 0) {
        readOk = going = false;
        break;
      }
      std::size_t got = std::fread(data, 1, kDataBytes, original.get());
      (void)got;  // the end of the file is padded with zero bytes
      EncodeCodeLine(data, static_cast<unsigned>(number), line);
      out->Covered(std::string_view(line, kLineChars));
      if (!out->Ok()) {
        going = false;
        break;
      }
    }
  }
  if (going) endFile();
  std::size_t named = 0;
  while (ok && going && named < made.size() && os::Rename(os::WorkPathOf(made[named]), made[named])) ++named;
  ok = ok && named == made.size();
  if (!going || !ok) {
    // The files of one correction go out together: if one of them cannot
    // be written completely, none is kept.
    corFile.reset();
    for (std::size_t i = 0; i < made.size(); ++i) {
      os::RemoveBestEffort(os::WorkPathOf(made[i]));
      if (i < named) os::RemoveBestEffort(made[i]);
    }
    report_.Alert(!readOk        ? Fmt("The original '%s' cannot be read. Stopped.", origName.c_str())
                  : fileNo > 255 ? std::string("The correction would need more than 256 files. Stopped.")
                                 : Fmt("Writing '%s' failed. Stopped.", lastName.c_str()));
    report_.Line("No correction file was kept.");
    return readOk ? kWriteError : kNotFound;
  }
  report_.Line();
  if (fileNo == 0)
    report_.Line(Fmt("Wrote the correction file '%s'.", lastName.c_str()));
  else
    report_.Line(Fmt("Wrote the correction files '%s.cor' to '%s'.", base.c_str(), lastName.c_str()));
  if (request.timestamp && request.timestamp != timestamp)
    report_.Alert("Warning: the original's timestamp is not the one in the error report; the receiver will refuse it.");
  return kOk;
}

}  // namespace sevenplus
