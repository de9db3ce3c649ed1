// Answering an error report: reads which lines the receiver is missing
// and writes them from the original as correction files (base.cor, then
// base.c01, ... when one file would grow past the part size).
#include <algorithm>
#include <cstring>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {
namespace {

// Sets up the original's split as the report gives it; false if a part or
// a line it asks for lies beyond the original's end.
[[nodiscard]] bool RequestFits(const ReportRequest& request, std::int64_t size, Geometry& geometry) {
  const long total = static_cast<long>((size + kDataBytes - 1) / kDataBytes);
  const long parts = (total + request.linesPerPart - 1) / request.linesPerPart;
  if (size <= 0 || !geometry.Set(size, static_cast<int>(request.linesPerPart),
                                 static_cast<int>(std::min<long>(parts, 999))))
    return false;
  for (const auto& [part, lines] : request.sections) {
    if (part < 1 || part > geometry.parts) return false;
    for (long line : lines)
      if (line >= geometry.LinesIn(static_cast<int>(part))) return false;
  }
  return true;
}

// Writes the lines the report asks for from the original, part by part.
// False if writing stopped: a write failed, no further file could be
// begun, or the original could not be read (`readOk` false).
[[nodiscard]] bool CopyRequestedLines(CorrectionFiles& files, const ReportRequest& request, std::FILE* original,
                        const Geometry& geometry, bool& readOk) {
  bool firstSection = true;
  unsigned char data[kDataBytes];
  char line[kLineChars];
  for (const auto& [part, lines] : request.sections) {
    if (files.Full() && !files.Next()) return false;
    files.Covered(Fmt(firstSection ? " P%02lx:" : " P%02lX:", part));
    firstSection = false;
    for (long number : lines) {
      if (files.Full()) {
        if (!files.Next()) return false;
        files.Covered(Fmt(" P%02lX:", part));
      }
      files.Covered(Fmt(" L%03lX:", number));
      const long absLine = geometry.Absolute(static_cast<int>(part), number);
      if (std::fseek(original, absLine * kDataBytes, SEEK_SET) != 0) {
        readOk = false;
        return false;
      }
      // The end of the file is padded with zero bytes.
      const std::size_t got = std::fread(data, 1, kDataBytes, original);
      std::memset(data + got, 0, kDataBytes - got);
      EncodeCodeLine(data, static_cast<unsigned>(number), line);
      files.Covered(std::string_view(line, kLineChars));
      if (!files.Ok()) return false;
    }
  }
  return true;
}

}  // namespace

int Engine::MakeCorrection(const std::string& errArg, const std::string& originalArg) {
  ReportRequest request;
  if (const int refused = ReadErrorReport(errArg, request)) return refused;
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
  if (!RequestFits(request, size, geometry)) {
    report_.Alert("The error report asks for lines beyond the end of the original. Stopped.");
    return kBadReport;
  }
  FilePtr original(os::Open(*origPath, "rb"));
  if (!original) {
    report_.Alert(Fmt("The original '%s' cannot be read. Stopped.", origName.c_str()));
    return kNotFound;
  }
  report_.Section("Making a correction file");
  return WriteCorrection(request, origName, *origPath, original.get(), geometry);
}

// Opens the error report, checks its CRC and reads its request. Returns
// kOk, or the result the call stops with.
int Engine::ReadErrorReport(const std::string& errArg, ReportRequest& request) {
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
  if (!ReadRequest(errFile.get(), request) || request.linesPerPart < 1 || request.linesPerPart > kMaxLinesPerPart) {
    report_.Alert(Fmt("'%s' cannot be read as an error report. Stopped.", errArg.c_str()));
    return kBadReport;
  }
  return kOk;
}

// Writes the correction files from the original. The files of one
// correction go out together: if one of them cannot be written
// completely, none is kept.
int Engine::WriteCorrection(const ReportRequest& request, const std::string& origName, const std::string& origPath,
                            std::FILE* original, const Geometry& geometry) {
  const std::uint32_t timestamp = os::DosTime(origPath);
  const std::string nameUp = Upper(request.name83);
  // The correction files are named after the original's 8.3 base name, made
  // safe as a received name with one dot (base.cor, base.c01, ...).
  std::string base = Lower(Base83Of(request.name83));
  std::replace(base.begin(), base.end(), '.', '_');
  base = SafeFileName(base);
  std::string headLine = "7PLUS correction: " + nameUp +
                         Fmt(" %lld %03lX", static_cast<long long>(geometry.size), request.linesPerPart);
  if (timestamp) headLine += Fmt(" [%X]", timestamp);
  CorrectionFiles files(base, " go_text. " + Base83Of(nameUp) + ".COR", headLine, CorrectionLimit(options_),
                        options_.LineEnd());
  bool readOk = true;
  const bool copied = files.Begin() && CopyRequestedLines(files, request, original, geometry, readOk);
  if (!copied) files.Discard();
  if (!copied || !files.Keep()) {
    report_.Alert(!readOk                ? Fmt("The original '%s' cannot be read. Stopped.", origName.c_str())
                  : files.Number() > 255 ? std::string("The correction would need more than 256 files. Stopped.")
                                         : Fmt("Writing '%s' failed. Stopped.", files.LastName().c_str()));
    report_.Line("No correction file was kept.");
    return readOk ? kWriteError : kNotFound;
  }
  report_.Line();
  if (files.Number() == 0)
    report_.Line(Fmt("Wrote the correction file '%s'.", files.LastName().c_str()));
  else
    report_.Line(Fmt("Wrote the correction files '%s.cor' to '%s'.", base.c_str(), files.LastName().c_str()));
  if (request.timestamp && request.timestamp != timestamp)
    report_.Alert("Warning: the original's timestamp is not the one in the error report; the receiver will refuse it.");
  return kOk;
}

}  // namespace sevenplus
