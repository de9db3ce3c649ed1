// A waiting decode fed by parts that arrive again: each part still missing
// lines that is in the folder fills in what it carries, and a metafile
// with nothing missing becomes the decoded file.
#include "engine_internal.h"
#include "names.h"

namespace sevenplus {
namespace {

enum class Arrival { Fits, Damaged, OtherFile, OtherTimestamp };

// Reads the header and stop line of a part that arrived again and checks
// them against the waiting decode; the reader is left at the code lines.
// A part with another timestamp fits only with -f (force).
[[nodiscard]] Arrival CheckArrival(LineReader& in, const Pending& pending, int part, bool force) {
  Header header;
  if (ReadHeader(in, header) != HeaderStatus::Ok) return Arrival::Damaged;
  const Geometry& geometry = pending.geometry;
  if (!EqualIgnoringCase(header.name83, pending.name83) || header.geometry.size != geometry.size ||
      header.geometry.linesPerPart != geometry.linesPerPart || header.part != part)
    return Arrival::OtherFile;
  // The stop line comes last; look at its timestamp before using a line.
  std::uint32_t timestamp = 0;
  if (ReadStopTimestamp(in, timestamp) && timestamp && pending.timestamp && timestamp != pending.timestamp &&
      !force)
    return Arrival::OtherTimestamp;
  return Arrival::Fits;
}

// Fills the missing lines of `part` from the code lines of a part file;
// false if a write to the metafile failed.
[[nodiscard]] bool FillFromPart(LineReader& in, Pending& pending, std::FILE* meta, int part) {
  const long lines = pending.geometry.LinesIn(part);
  const long firstAbs = pending.geometry.Absolute(part, 0);
  std::string chunk, mended;
  for (SoundLine sound; NextSoundLine(in, chunk, mended, sound);) {
    if (static_cast<long>(sound.number) >= lines) continue;
    if (!pending.FillLine(meta, firstAbs + static_cast<long>(sound.number), sound.text)) return false;
  }
  return true;
}

}  // namespace

int Engine::ContinuePending(const std::string& folder, const std::string& base) {
  auto indexPath = os::FindFile("", base + ".7ix");
  auto metaPath = os::FindFile("", base + ".7mf");
  if (!indexPath || !metaPath) {
    report_.Alert(Fmt("'%s.7ix' cannot be opened. Stopped.", base.c_str()));
    return kNotFound;
  }
  Pending pending;
  if (!LoadPending(*indexPath, *metaPath, pending)) return kBadReport;
  report_.Section("Correcting");
  bool foundAny = false;
  if (const int stopped = FeedParts(pending, *metaPath, folder, base, foundAny)) return stopped;
  if (pending.MissingCount() == 0) return FinishCorrection(pending, *metaPath, folder, base);

  auto cor = os::FindFile(folder, base + ".cor");
  if (!foundAny && !cor) report_.Line("None of the parts still needed is here.");
  if (!SavePending(pending, base)) return kWriteError;
  if (options_.kill) {
    Folder(folder).DeleteSeries(base, ".7pl", 'p', pending.geometry.parts, false);
    report_.Line();
    report_.Line("Removed the part files of this file.");
  }
  if (cor) return RunCorrections(pending, *metaPath, folder, base, *cor);
  report_.Line();
  report_.Line(Fmt("'%s' is still not complete: %s missing.", pending.longName.c_str(),
                   Plural(pending.MissingCount(), "line", "lines").c_str()));
  return kReportWritten;
}

// Reads each part that still misses lines and is in the folder into the
// metafile; `foundAny` tells whether one was used. Returns kOk, or the
// result the call stops with.
int Engine::FeedParts(Pending& pending, const std::string& metaPath, const std::string& folder,
                      const std::string& base, bool& foundAny) {
  FilePtr meta(os::Open(metaPath, "r+b"));
  if (!meta) {
    report_.Alert(Fmt("'%s' cannot be written. Stopped.", metaPath.c_str()));
    return kWriteError;
  }
  const int parts = pending.geometry.parts;
  bool written = true;  // see CloseMetafile
  for (int part = 1; written && part <= parts; ++part) {
    if (!pending.MissesLinesIn(part)) continue;
    std::optional<std::string> path;
    if (parts == 1) path = os::FindFile(folder, base + ".7pl");
    if (!path) path = os::FindFile(folder, base + Fmt(".p%02x", part));
    if (!path) continue;
    FilePtr partFile(os::Open(*path, "rb"));
    if (!partFile) continue;
    LineReader in(partFile.get());
    switch (CheckArrival(in, pending, part, options_.force)) {
      case Arrival::Damaged:
        report_.Line(Fmt("The header line of '%s' is damaged; no more parts are read.", path->c_str()));
        return CloseMetafile(meta, written, metaPath) ? kOk : kWriteError;
      case Arrival::OtherFile:
        report_.Line(Fmt("'%s' belongs to another file and is skipped.", path->c_str()));
        continue;
      case Arrival::OtherTimestamp:
        report_.Alert(Fmt("'%s' belongs to another file: it carries another timestamp than the metafile. Stopped.",
                          path->c_str()));
        report_.Line("It was left in place. Use -f to apply it anyway, at the risk of spoiling the metafile.");
        return kTimestampDiffers;
      case Arrival::Fits:
        break;
    }
    written = FillFromPart(in, pending, meta.get(), part);
    if (!written) break;
    foundAny = true;
    report_.Line(Fmt("Used '%s'; %s still missing.", path->c_str(),
                     Plural(pending.MissingCount(), "line", "lines").c_str()));
  }
  return CloseMetafile(meta, written, metaPath) ? kOk : kWriteError;
}

}  // namespace sevenplus
