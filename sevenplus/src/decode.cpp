// Decoding: joins the parts of an original into the metafile, lines that
// are damaged beyond repair are listed in the index and the error report,
// and a complete metafile becomes the decoded file. A later call fills in
// a waiting metafile from parts that arrive again.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {

// Writes the success line ("Decoding" or "Correction" successful) and
// gives the complete metafile (on the disk already) the decoded file's
// name. Deletes nothing: the caller deletes the sources only once this
// holds. The success line lands first: a call ended between the two leaves
// a success line whose file is not there, which its reader does not take,
// and the metafile with all the sources, which the next call delivers. If
// the success line did not land, nothing is renamed; if the rename fails,
// the success line is taken back.
bool Engine::Deliver(const std::string& metaPath, const std::string& target, const Pending& pending, const char* what,
                     bool) {
  if (os::IsFile(target)) report_.Line(Fmt("Replaced the existing '%s'.", target.c_str()));
  if (pending.timestamp) os::SetDosTime(metaPath, pending.timestamp);
  report_.Line();
  if (!report_.Success(Fmt("%s successful! '%s', %lld bytes.", what, target.c_str(),
                           static_cast<long long>(pending.geometry.size)))) {
    report_.Alert("7plus.out cannot be written, so the decoded file was not made. Stopped.");
    return false;
  }
  if (os::Rename(metaPath, target)) return true;
  report_.Retract();
  report_.Alert(Fmt("'%s' cannot be written. Stopped.", target.c_str()));
  return false;
}

// The name a finished file gets: the wanted name if the rule for decoded
// files accepts it, else a safe name made from the header's 8.3 name.
std::string Engine::Target(const std::string& wanted, const Pending& pending) {
  return IsDecodedFileName(wanted) ? wanted : SafeFileName(pending.name83);
}

std::string WrittenName(const std::string& name) {
  // The servers store and hand over names without blanks or commas only:
  // a name with one is no decode's working file ("Report, final draft.pdf").
  if (name.find_first_of(" ,") != std::string::npos) return name;
  std::string low = Lower(name);
  // An earlier engine wrote the index and the error report as NAME.new first.
  if (low.size() > 4 && low.compare(low.size() - 4, 4, ".new") == 0) low.resize(low.size() - 4);
  const std::size_t dot = low.rfind('.');
  if (dot == std::string::npos || low.size() - dot != 4) return name;
  const std::string ext = low.substr(dot + 1);
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (ext == "7pl" || ext == "7mf" || ext == "7ix" || ext == "err" || ext == "cor" ||
      ((ext[0] == 'p' || ext[0] == 'c' || ext[0] == 'e') && hex(ext[1]) && hex(ext[2])))
    return "_" + name;
  return name;
}

void Engine::DeleteAfterSuccess(const std::string& folder, const std::string& base, int parts) {
  Folder dir(folder);
  if (parts > 0) dir.DeleteSeries(base, ".7pl", 'p', parts, false);
  dir.DeleteSeries(base, ".cor", 'c', 255, !options_.killAll);
  Folder here("");
  here.DeleteSeries(base, ".err", 'e', 255, !options_.killAll);
  if (!folder.empty()) dir.DeleteSeries(base, ".err", 'e', 255, !options_.killAll);
  report_.Line("Removed the files that are no longer needed.");
}

// What a call cut short left in the current folder for this base: a
// metafile without its index or an index without its metafile (the one
// is written right after the other), and work files. None of it is a
// waiting decode; each is removed with a line in the report.
void Engine::ClearLeftovers(const std::string& base) {
  const auto meta = os::FindFile("", base + ".7mf");
  const auto index = os::FindFile("", base + ".7ix");
  std::vector<std::string> stale;
  if (meta && !index) stale.push_back(*meta);
  if (index && !meta) stale.push_back(*index);
  for (const char* ext : {".7mf", ".7ix", ".err"})
    if (auto work = os::FindFile("", "~$" + base + ext)) stale.push_back(*work);
  for (const std::string& path : stale) {
    if (!os::Remove(path)) continue;
    report_.Line(Fmt("'%s' was left by a call that was cut short; removed.", path.c_str()));
  }
}

int Engine::Decode(const std::string& folder, const std::string& base, std::optional<std::string> firstPart) {
  ClearLeftovers(base);
  if (!firstPart) {
    if (os::FindFile("", base + ".7mf")) return ContinuePending(folder, base);
    firstPart = os::FindFile(folder, base + ".p01");
    if (!firstPart) firstPart = os::FindFile(folder, base + ".7pl");
    if (!firstPart) {
      report_.Alert(Fmt("Neither '%s.7pl' nor '%s.p01' can be opened. Stopped.", (folder + base).c_str(),
                        (folder + base).c_str()));
      return kNotFound;
    }
  }
  report_.Section("Decoding");

  // The metafile is written under its work name, and gets its name (or
  // the decoded file's) only once it is whole and on the disk.
  const std::string metaPath = base + ".7mf";
  const std::string metaWork = os::WorkPathOf(metaPath);
  FilePtr meta;
  auto abandon = [&](int code) {
    if (meta) {
      meta.reset();
      os::RemoveBestEffort(metaWork);
    }
    return code;
  };

  Header first;
  Pending pending;
  Geometry& geometry = pending.geometry;
  std::vector<std::string> used;
  std::uint32_t timestamp = 0;
  bool haveTimestamp = false;
  bool metaOk = true;  // every write to the metafile went through
  long rebuilt = 0;
  std::string chunk, mended;
  unsigned char zeros[kDataBytes] = {};
  std::vector<unsigned char> partBytes;  // a part's lines, written to the metafile in one go

  const auto partName = [&](int part) { return base + Fmt(".p%02x", part); };
  const auto missingPart = [&](int part) {
    report_.Alert(Fmt("Part '%s' is missing. Stopped.", (folder + partName(part)).c_str()));
    report_.Line("All parts are needed to decode the file; nothing was deleted.");
    report_.Line("Try again once the missing parts have arrived.");
    return abandon(kNotFound);
  };

  for (int part = 1; metaOk && (part == 1 || part <= first.geometry.parts); ++part) {
    std::string path;
    if (part == 1) {
      path = *firstPart;
    } else {
      auto found = os::FindFile(folder, partName(part));
      if (!found) return missingPart(part);
      path = *found;
    }
    FilePtr partFile(os::Open(path, "rb"));
    if (!partFile) {
      report_.Alert(Fmt("'%s' cannot be opened. Stopped.", path.c_str()));
      return abandon(kNotFound);
    }
    LineReader in(partFile.get());
    Header header;
    switch (ReadHeader(in, header)) {
      case HeaderStatus::NotFound:
        report_.Alert(Fmt("'%s' holds no 7PLUS header line. Stopped.", path.c_str()));
        return abandon(kNoHeader);
      case HeaderStatus::Bit8:
        report_.Alert(Fmt("'%s' lost the eighth bit of its bytes on the way and cannot be decoded.", path.c_str()));
        report_.Line("The link or the terminal program must pass all 8 bits; fetch the file again");
        report_.Line("after correcting the settings.");
        return abandon(kBit8);
      case HeaderStatus::Corrupt:
        report_.Line(Fmt("The header line of '%s' is damaged. Stopped.", path.c_str()));
        return abandon(kBadHeader);
      case HeaderStatus::Ok:
        break;
    }
    if (part == 1) {
      first = header;
    } else if (!header.SameFileAs(first)) {
      report_.Line(Fmt("The header line of '%s' belongs to another file. Stopped.", path.c_str()));
      return abandon(kBadHeader);
    }
    if (header.part != part) {
      report_.Alert(Fmt("'%s' does not hold part %d. Stopped.", path.c_str(), part));
      return abandon(kWrongPart);
    }
    // A part of another file of the same name, size and split (another
    // station's, or an older encoding) would be decoded into this one
    // unnoticed: its stop line's timestamp must be the one known from the
    // parts before it. The stop line comes last, so it is read before any
    // line of the part is used. The parts do not belong together, as with
    // a header naming another file, hence the same result code 5 (18 is
    // for a correction source that does not fit a waiting metafile).
    std::uint32_t partTimestamp = 0;
    const bool partHasTimestamp = ReadStopTimestamp(in, partTimestamp);
    if (haveTimestamp && partHasTimestamp && timestamp && partTimestamp && partTimestamp != timestamp) {
      report_.Alert(Fmt("'%s' belongs to another file: part %d carries another timestamp than the parts before it.",
                        path.c_str(), part));
      report_.Line("Decoding stopped; all parts were left in place.");
      return abandon(kBadHeader);
    }
    if (!haveTimestamp && partHasTimestamp) {
      haveTimestamp = true;
      timestamp = partTimestamp;
    }
    if (part == 1) {
      pending.name83 = Lower(first.name83);
      geometry = first.geometry;
      pending.missing.assign(static_cast<std::size_t>(geometry.totalLines), 0);
      // The long name if there is a usable one, else the header's name.
      // Neither is repeated in the report: it comes from the sender.
      std::string wanted = pending.name83;
      const char* lost = nullptr;
      if (first.flag == '*') {
        const bool read = in.Next(chunk);
        std::string_view longLine = read ? Content(chunk) : std::string_view();
        if (read && MiniCrcValid(longLine) && !longLine.empty() && longLine[0] == '/') {
          const std::size_t end = longLine.find('/', 1);
          std::string name(longLine.substr(
              1, std::min<std::size_t>(end == std::string_view::npos ? longLine.size() : end, 61) - 1));
          if (IsDecodedFileName(name)) wanted = name;
          else lost = "The name in the long-name line is not a plain file name";
        } else {
          lost = "The long-name line is damaged";
        }
      }
      pending.longName = Target(wanted, pending);
      const std::string written = WrittenName(pending.longName);
      if (lost) {
        report_.Line();
        report_.Line(Fmt("%s; the file gets the name '%s'.", lost, written.c_str()));
      } else if (written != wanted) {
        report_.Line();
        report_.Line(Fmt("The file's own name cannot be used here; it gets the name '%s'.", written.c_str()));
      }
      meta.reset(os::Open(metaWork, "wb"));
      if (!meta) {
        report_.Alert(Fmt("'%s' cannot be written. Stopped.", metaPath.c_str()));
        return kWriteError;
      }
    }
    used.push_back(path);
    // Parts arrive one by one, and each arrival calls for a decode: a part
    // still missing ends the call before the parts that wait are read, so
    // that a call costs the same however many of them wait. (Their headers
    // are then not looked at in this call; nothing is deleted either way.)
    if (part == 1 && first.geometry.parts > 1) {
      std::set<std::string> present;
      for (const std::string& name : os::ListFiles(folder)) present.insert(Lower(name));
      for (int later = 2; later <= first.geometry.parts; ++later)
        if (!present.count(Lower(partName(later)))) return missingPart(later);
    }

    // The lines of a part come in order; a line that is missing, or
    // damaged beyond repair, takes its place as zeros and is listed as
    // missing.
    const long lines = geometry.LinesIn(part);
    long last = -1;
    partBytes.clear();
    auto putLine = [&](long line, const unsigned char* bytes) {
      const long absLine = geometry.Absolute(part, line);
      if (!bytes) {
        bytes = zeros;
        pending.missing[static_cast<std::size_t>(absLine)] = 1;
      }
      partBytes.insert(partBytes.end(), bytes, bytes + geometry.BytesOf(absLine));
    };
    for (SoundLine sound; NextSoundLine(in, chunk, mended, sound);) {
      const long number = static_cast<long>(sound.number);
      if (number >= lines || number <= last) continue;
      for (long gap = last + 1; gap < number; ++gap) putLine(gap, nullptr);
      unsigned char decoded[kDataBytes];
      DecodeCodeLine(sound.text, decoded);
      putLine(number, decoded);
      if (sound.repaired) ++rebuilt;
      last = number;
    }
    for (long gap = last + 1; gap < lines; ++gap) putLine(gap, nullptr);
    metaOk = std::fwrite(partBytes.data(), 1, partBytes.size(), meta.get()) == partBytes.size();
  }
  pending.timestamp = haveTimestamp ? timestamp : 0;

  if (!CloseSynced(meta, metaOk)) {
    os::RemoveBestEffort(metaWork);
    report_.Alert("Writing the decoded data failed. Stopped.");
    report_.Line("Nothing was deleted.");
    return kWriteError;
  }
  const long missing = pending.MissingCount();
  if (missing == 0) {
    if (os::FileSize(metaWork).value_or(-1) != geometry.size) {
      os::RemoveBestEffort(metaWork);
      report_.Alert("The decoded data has the wrong length. Stopped.");
      return kWriteError;
    }
    // No index waits for this metafile: if it cannot become the decoded
    // file, it goes, and a later call starts again from the parts.
    if (!Deliver(metaWork, WrittenName(pending.longName), pending, "Decoding", false)) {
      os::RemoveBestEffort(metaWork);
      report_.Line("Nothing was deleted.");
      return kWriteError;
    }
    if (options_.kill) {
      report_.Line();
      for (const std::string& source : used) os::RemoveBestEffort(source);
      DeleteAfterSuccess(folder, base, 0);
    }
    return kOk;
  }

  // The metafile first, then its index: a call cut short in between leaves
  // a metafile without an index, which the next call removes.
  if (!os::Rename(metaWork, OutputPath("", metaPath))) {
    os::RemoveBestEffort(metaWork);
    report_.Alert(Fmt("'%s' cannot be written. Stopped.", metaPath.c_str()));
    return kWriteError;
  }
  if (!SavePending(pending, base)) {
    // A metafile without its index could never be completed.
    os::RemoveBestEffort(metaPath);
    if (auto index = os::FindFile("", base + ".7ix")) os::RemoveBestEffort(*index);
    return kWriteError;
  }
  report_.Line(Fmt("'%s' could not be decoded completely.", pending.longName.c_str()));
  report_.Line(Fmt("%s missing or damaged, %s mended. Error report '%s.err' written.",
                   Plural(missing, "line", "lines").c_str(), Plural(rebuilt, "line", "lines").c_str(), base.c_str()));
  if (missing > geometry.size / 620) {
    report_.Line();
    report_.Line("WARNING: more than a tenth of the lines are missing or damaged. Check that the");
    report_.Line("link and the terminal program pass 7PLUS files unchanged (8 bits, no character");
    report_.Line("conversion), and whether parts were lost on the way or damaged at the source.");
  }
  if (options_.kill) {
    report_.Line();
    for (const std::string& source : used) os::RemoveBestEffort(source);
    report_.Line("Removed the part files; the metafile holds everything that arrived.");
  }
  if (auto cor = os::FindFile(folder, base + ".cor")) {
    report_.Section("Correcting");
    Pending again;
    if (!ReadIndex(OutputPath("", base + ".7ix"), again)) {
      report_.Alert("The index just written cannot be read back. Stopped.");
      return kBadReport;
    }
    return RunCorrections(again, metaPath, folder, base, *cor);
  }
  return kReportWritten;
}

int Engine::ContinuePending(const std::string& folder, const std::string& base) {
  auto indexPath = os::FindFile("", base + ".7ix");
  auto metaPath = os::FindFile("", base + ".7mf");
  if (!indexPath || !metaPath) {
    report_.Alert(Fmt("'%s.7ix' cannot be opened. Stopped.", base.c_str()));
    return kNotFound;
  }
  Pending pending;
  if (!LoadPending(*indexPath, *metaPath, pending)) return kBadReport;
  const Geometry& geometry = pending.geometry;
  report_.Section("Correcting");
  bool foundAny = false;
  {
    FilePtr meta(os::Open(*metaPath, "r+b"));
    if (!meta) {
      report_.Alert(Fmt("'%s' cannot be written. Stopped.", metaPath->c_str()));
      return kWriteError;
    }
    bool written = true;
    std::string chunk, mended;
    for (int part = 1; written && part <= geometry.parts; ++part) {
      const long lines = geometry.LinesIn(part);
      const long firstAbs = geometry.Absolute(part, 0);
      if (std::none_of(pending.missing.begin() + firstAbs, pending.missing.begin() + firstAbs + lines,
                       [](unsigned char m) { return m != 0; }))
        continue;
      std::optional<std::string> path;
      if (geometry.parts == 1) path = os::FindFile(folder, base + ".7pl");
      if (!path) path = os::FindFile(folder, base + Fmt(".p%02x", part));
      if (!path) continue;
      FilePtr partFile(os::Open(*path, "rb"));
      if (!partFile) continue;
      LineReader in(partFile.get());
      Header header;
      if (ReadHeader(in, header) != HeaderStatus::Ok) {
        report_.Line(Fmt("The header line of '%s' is damaged; no more parts are read.", path->c_str()));
        break;
      }
      if (!EqualIgnoringCase(header.name83, pending.name83) || header.geometry.size != geometry.size ||
          header.geometry.linesPerPart != geometry.linesPerPart || header.part != part) {
        report_.Line(Fmt("'%s' belongs to another file and is skipped.", path->c_str()));
        continue;
      }
      // The stop line comes last; look at its timestamp before using a
      // line. A part of another file is left in place, and nothing of it
      // reaches the metafile.
      std::uint32_t timestamp = 0;
      if (ReadStopTimestamp(in, timestamp) && timestamp && pending.timestamp &&
          timestamp != pending.timestamp && !options_.force) {
        report_.Alert(Fmt("'%s' belongs to another file: it carries another timestamp than the metafile. Stopped.",
                          path->c_str()));
        report_.Line("It was left in place. Use -f to apply it anyway, at the risk of spoiling the metafile.");
        return kTimestampDiffers;
      }
      for (SoundLine sound; NextSoundLine(in, chunk, mended, sound);) {
        if (static_cast<long>(sound.number) >= lines) continue;
        written = pending.FillLine(meta.get(), firstAbs + static_cast<long>(sound.number), sound.text);
        if (!written) break;
      }
      if (!written) break;
      foundAny = true;
      report_.Line(Fmt("Used '%s'; %s still missing.", path->c_str(),
                       Plural(pending.MissingCount(), "line", "lines").c_str()));
    }
    if (!CloseMetafile(meta, written, *metaPath)) return kWriteError;
  }
  if (pending.MissingCount() == 0) return FinishCorrection(pending, *metaPath, folder, base);

  auto cor = os::FindFile(folder, base + ".cor");
  if (!foundAny && !cor) report_.Line("None of the parts still needed is here.");
  if (!SavePending(pending, base)) return kWriteError;
  if (options_.kill) {
    Folder(folder).DeleteSeries(base, ".7pl", 'p', geometry.parts, false);
    report_.Line();
    report_.Line("Removed the part files of this file.");
  }
  if (cor) return RunCorrections(pending, *metaPath, folder, base, *cor);
  report_.Line();
  report_.Line(Fmt("'%s' is still not complete: %s missing.", pending.longName.c_str(),
                   Plural(pending.MissingCount(), "line", "lines").c_str()));
  return kReportWritten;
}

}  // namespace sevenplus
