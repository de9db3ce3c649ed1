// Applying correction files (base.cor, base.c01, ...) to a waiting
// metafile: each sound line the sender sent again fills in a missing one,
// and a metafile with nothing missing becomes the decoded file.
#include "engine_internal.h"
#include "names.h"

namespace sevenplus {

int Engine::ApplyCorrection(const std::string& corArg) {
  const std::string folder = os::FolderOf(corArg), name = os::NameOf(corArg);
  const std::string base = Lower(name.substr(0, name.rfind('.')));
  ClearLeftovers(base);
  auto indexPath = os::FindFile("", base + ".7ix");
  auto metaPath = indexPath ? os::FindFile("", base + ".7mf") : std::nullopt;
  if (!indexPath || !metaPath) {
    report_.Alert(
        Fmt("No decode of '%s' is waiting: '%s.7ix' cannot be opened. Stopped.", base.c_str(), base.c_str()));
    return kNotFound;
  }
  Pending pending;
  if (!LoadPending(*indexPath, *metaPath, pending)) return kBadReport;
  auto cor = os::FindFile(folder, name);
  if (!cor) {
    report_.Alert(Fmt("'%s' cannot be opened. Stopped.", corArg.c_str()));
    return kNotFound;
  }
  report_.Section("Correcting");
  return RunCorrections(pending, *metaPath, folder, base, *cor);
}

int Engine::RunCorrections(Pending& pending, const std::string& metaPath, const std::string& folder,
                           const std::string& base, const std::string& firstCor) {
  FilePtr meta(os::Open(metaPath, "r+b"));
  if (!meta) {
    report_.Alert(Fmt("'%s' cannot be written. Stopped.", metaPath.c_str()));
    return kWriteError;
  }
  // The given file first, then base.c01, base.c02, ...
  std::vector<std::string> names{os::NameOf(firstCor)};
  for (int n = 1; n <= 255; ++n) names.push_back(base + Fmt(".c%02x", n));
  int gap = 0;
  bool written = true;  // see CloseMetafile
  for (std::size_t i = 0; written && i < names.size() && pending.MissingCount() > 0; ++i) {
    std::optional<std::string> path = i == 0 ? std::optional<std::string>(firstCor) : os::FindFile(folder, names[i]);
    if (i > 0 && os::NameOf(firstCor) == os::NameOf(path.value_or(std::string()))) continue;
    if (!path) {
      if (++gap > 10) break;
      continue;
    }
    gap = 0;
    FilePtr corFile(os::Open(*path, "rb"));
    if (!corFile) continue;
    const int result = ApplyCorrectionFile(pending, meta.get(), metaPath, *path, corFile.get());
    if (result == kWriteError) written = false;
    else if (result != kOk) return result;
  }
  if (!CloseMetafile(meta, written, metaPath)) return kWriteError;
  if (pending.MissingCount() == 0) return FinishCorrection(pending, metaPath, folder, base);
  if (!SavePending(pending, base)) return kWriteError;
  if (options_.kill) {
    Folder(folder).DeleteSeries(base, ".cor", 'c', 255, !options_.killAll);
    report_.Line();
    report_.Line("Removed the correction files.");
  }
  report_.Line();
  report_.Line(Fmt("Correction of '%s' did not complete: %s still missing.", pending.longName.c_str(),
                   Plural(pending.MissingCount(), "line", "lines").c_str()));
  return kCorrectionIncomplete;
}

// Applies one correction file: checks its text CRC and that it was made
// for this metafile, then fills in the lines it carries. Returns kOk
// (applied, or passed over with a line in the report), kWriteError if a
// write to the metafile failed, or the result the call stops with.
int Engine::ApplyCorrectionFile(Pending& pending, std::FILE* meta, const std::string& metaPath,
                                const std::string& path, std::FILE* corFile) {
  const TextCheck check = CheckTextCrc(corFile, "7PLUS corr", " P00:\n");
  if (check == TextCheck::NoStart) {
    report_.Alert(Fmt("'%s' is no correction file. Stopped.", path.c_str()));
    return kBadReport;
  }
  if (check == TextCheck::NoCrc && !options_.force) {
    report_.Line();
    report_.Line(Fmt("'%s' carries no CRC line; it may be damaged or very old.", path.c_str()));
    report_.Alert("Use -f to apply it anyway, at the risk of spoiling the metafile. Stopped.");
    return kBadReport;
  }
  if (check == TextCheck::Bad) {
    report_.Alert(Fmt("'%s' is damaged (its CRC does not match) and is not used.", path.c_str()));
    return kOk;
  }
  std::fseek(corFile, 0, SEEK_SET);
  LineReader in(corFile);
  std::uint32_t timestamp = 0;
  if (!ReadCorrectionHead(in, pending, timestamp)) {
    report_.Alert(Fmt("'%s' and the metafile '%s' belong to different files;", path.c_str(), metaPath.c_str()));
    report_.Line("the correction file is not used.");
    return kOk;
  }
  if (timestamp && pending.timestamp && timestamp != pending.timestamp && !options_.force) {
    report_.Alert(Fmt("'%s' was made from a file with another timestamp than the metafile's.", path.c_str()));
    report_.Line("Use -f to apply it anyway, at the risk of spoiling the metafile. Stopped.");
    return kTimestampDiffers;
  }
  if (!FillFromCorrection(in, pending, meta)) return kWriteError;
  report_.Line(Fmt("Applied '%s'; %s still missing.", os::NameOf(path).c_str(),
                   Plural(pending.MissingCount(), "line", "lines").c_str()));
  return kOk;
}

int Engine::FinishCorrection(Pending& pending, const std::string& metaPath, const std::string& folder,
                             const std::string& base) {
  // The index is not rewritten here: should the metafile not become the
  // decoded file, it stays with an index that still lists the lines as
  // missing, and the sources stay too.
  if (!Deliver(metaPath, WrittenName(Target(pending.longName, pending)), pending, "Correction")) {
    report_.Line("The metafile and everything used for it were kept.");
    return kWriteError;
  }
  if (auto index = os::FindFile("", base + ".7ix")) os::RemoveBestEffort(*index);
  if (options_.kill) {
    report_.Line();
    DeleteAfterSuccess(folder, base, pending.geometry.parts);
  }
  return kOk;
}

}  // namespace sevenplus
