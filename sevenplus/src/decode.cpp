// Decoding: joins the parts of an original into the metafile. A metafile
// with every line becomes the decoded file (deliver.cpp); one with lines
// damaged beyond repair or missing waits with its index and error report
// (pending.cpp) for parts that arrive again (continue_pending.cpp) or for
// correction files (apply_correction.cpp).
#include <algorithm>
#include <set>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {

// One decode while its parts are read: what the first part said, the
// metafile being written and the part files read.
struct Engine::Joining {
  Joining(std::string folderIn, std::string baseIn)
      : folder(std::move(folderIn)), base(std::move(baseIn)), metaPath(base + ".7mf"),
        metaWork(os::WorkPathOf(metaPath)) {}

  std::string PartName(int part) const { return base + Fmt(".p%02x", part); }
  // Drops the metafile begun, if any; returns `code`.
  int Abandon(int code);
  // The first of the parts after the first that is not in the folder, or 0.
  int FirstMissingPart() const;
  // Decodes the code lines of a part into the metafile.
  void AddPart(LineReader& in, int part);

  std::string folder;
  std::string base;
  // The metafile is written under its work name, and gets its name (or
  // the decoded file's) only once it is whole and on the disk.
  std::string metaPath;
  std::string metaWork;
  FilePtr meta;
  bool metaOk = true;  // every write to the metafile went through
  Header first;
  Pending pending;
  std::vector<std::string> used;  // the part files read
  std::uint32_t timestamp = 0;    // from the first stop line that carries one
  bool haveTimestamp = false;
  long rebuilt = 0;  // code lines mended
  std::string chunk, mended;
  std::vector<unsigned char> partBytes;  // a part's lines, written to the metafile in one go

 private:
  void PutLine(int part, long line, const unsigned char* bytes);
};

namespace {

// Reads the long-name line that follows the first part's header. Returns
// why its name cannot be used, or nullptr with `wanted` set to the name.
[[nodiscard]] const char* ReadLongName(LineReader& in, std::string& chunk, std::string& wanted) {
  const bool read = in.Next(chunk);
  std::string_view longLine = read ? Content(chunk) : std::string_view();
  if (!read || !MiniCrcValid(longLine) || longLine.empty() || longLine[0] != '/')
    return "The long-name line is damaged";
  const std::size_t end = longLine.find('/', 1);
  std::string name(
      longLine.substr(1, std::min<std::size_t>(end == std::string_view::npos ? longLine.size() : end, 61) - 1));
  if (!IsDecodedFileName(name)) return "The name in the long-name line is not a plain file name";
  wanted = std::move(name);
  return nullptr;
}

}  // namespace

int Engine::Joining::Abandon(int code) {
  if (meta) {
    meta.reset();
    os::RemoveBestEffort(metaWork);
  }
  return code;
}

// Parts arrive one by one, and each arrival calls for a decode: a part
// still missing ends the call before the parts that wait are read, so that
// a call costs the same however many of them wait. (Their headers are then
// not looked at in this call; nothing is deleted either way.)
int Engine::Joining::FirstMissingPart() const {
  if (first.geometry.parts <= 1) return 0;
  std::set<std::string> present;
  for (const std::string& name : os::ListFiles(folder)) present.insert(Lower(name));
  for (int later = 2; later <= first.geometry.parts; ++later)
    if (!present.count(Lower(PartName(later)))) return later;
  return 0;
}

// The lines of a part come in order; a line that is missing, or damaged
// beyond repair, takes its place as zeros and is listed as missing.
void Engine::Joining::AddPart(LineReader& in, int part) {
  const long lines = pending.geometry.LinesIn(part);
  long last = -1;
  partBytes.clear();
  for (SoundLine sound; NextSoundLine(in, chunk, mended, sound);) {
    const long number = static_cast<long>(sound.number);
    if (number >= lines || number <= last) continue;
    for (long gap = last + 1; gap < number; ++gap) PutLine(part, gap, nullptr);
    unsigned char decoded[kDataBytes];
    DecodeCodeLine(sound.text, decoded);
    PutLine(part, number, decoded);
    if (sound.repaired) ++rebuilt;
    last = number;
  }
  for (long gap = last + 1; gap < lines; ++gap) PutLine(part, gap, nullptr);
  metaOk = std::fwrite(partBytes.data(), 1, partBytes.size(), meta.get()) == partBytes.size();
}

// Adds a line's bytes to the part's, or zeros for a line that is missing.
void Engine::Joining::PutLine(int part, long line, const unsigned char* bytes) {
  static const unsigned char kZeros[kDataBytes] = {};
  const long absLine = pending.geometry.Absolute(part, line);
  if (!bytes) {
    bytes = kZeros;
    pending.missing[static_cast<std::size_t>(absLine)] = 1;
  }
  partBytes.insert(partBytes.end(), bytes, bytes + pending.geometry.BytesOf(absLine));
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
  Joining join(folder, base);
  if (const int stopped = JoinParts(join, *firstPart)) return stopped;
  if (join.pending.MissingCount() == 0) return DeliverDecoded(join);
  return KeepWaiting(join);
}

// Reads the parts in order into the metafile. Returns kOk once every part
// is in it and it is on the disk, else the result the decode stops with
// (the metafile begun is removed then).
int Engine::JoinParts(Joining& join, const std::string& firstPart) {
  for (int part = 1; join.metaOk && (part == 1 || part <= join.first.geometry.parts); ++part) {
    std::string path = firstPart;
    if (part > 1) {
      auto found = os::FindFile(join.folder, join.PartName(part));
      if (!found) return MissingPart(join, part);
      path = *found;
    }
    FilePtr partFile(os::Open(path, "rb"));
    if (!partFile) {
      report_.Alert(Fmt("'%s' cannot be opened. Stopped.", path.c_str()));
      return join.Abandon(kNotFound);
    }
    LineReader in(partFile.get());
    if (const int refused = CheckPart(join, in, path, part)) return join.Abandon(refused);
    if (part == 1) {
      if (const int failed = BeginMetafile(join, in)) return failed;
    }
    join.used.push_back(path);
    if (part == 1) {
      if (const int missing = join.FirstMissingPart()) return MissingPart(join, missing);
    }
    join.AddPart(in, part);
  }
  join.pending.timestamp = join.haveTimestamp ? join.timestamp : 0;
  if (!CloseSynced(join.meta, join.metaOk)) {
    os::RemoveBestEffort(join.metaWork);
    report_.Alert("Writing the decoded data failed. Stopped.");
    report_.Line("Nothing was deleted.");
    return kWriteError;
  }
  return kOk;
}

// Reads a part's header and stop line and checks them against the parts
// before it; the reader is left at the code lines. Returns kOk, or the
// result the decode stops with.
int Engine::CheckPart(Joining& join, LineReader& in, const std::string& path, int part) {
  Header header;
  switch (ReadHeader(in, header)) {
    case HeaderStatus::NotFound:
      report_.Alert(Fmt("'%s' holds no 7PLUS header line. Stopped.", path.c_str()));
      return kNoHeader;
    case HeaderStatus::Bit8:
      report_.Alert(Fmt("'%s' lost the eighth bit of its bytes on the way and cannot be decoded.", path.c_str()));
      report_.Line("The link or the terminal program must pass all 8 bits; fetch the file again");
      report_.Line("after correcting the settings.");
      return kBit8;
    case HeaderStatus::Corrupt:
      report_.Line(Fmt("The header line of '%s' is damaged. Stopped.", path.c_str()));
      return kBadHeader;
    case HeaderStatus::Ok:
      break;
  }
  if (part == 1) {
    join.first = header;
  } else if (!header.SameFileAs(join.first)) {
    report_.Line(Fmt("The header line of '%s' belongs to another file. Stopped.", path.c_str()));
    return kBadHeader;
  }
  if (header.part != part) {
    report_.Alert(Fmt("'%s' does not hold part %d. Stopped.", path.c_str(), part));
    return kWrongPart;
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
  if (join.haveTimestamp && partHasTimestamp && join.timestamp && partTimestamp && partTimestamp != join.timestamp) {
    report_.Alert(Fmt("'%s' belongs to another file: part %d carries another timestamp than the parts before it.",
                      path.c_str(), part));
    report_.Line("Decoding stopped; all parts were left in place.");
    return kBadHeader;
  }
  if (!join.haveTimestamp && partHasTimestamp) {
    join.haveTimestamp = true;
    join.timestamp = partTimestamp;
  }
  return kOk;
}

// Once the first part's header is read: the decode's name and geometry,
// the decoded file's name from the long-name line, and the metafile opened
// under its work name. Returns kOk, or kWriteError.
int Engine::BeginMetafile(Joining& join, LineReader& in) {
  Pending& pending = join.pending;
  pending.name83 = Lower(join.first.name83);
  pending.geometry = join.first.geometry;
  pending.missing.assign(static_cast<std::size_t>(pending.geometry.totalLines), 0);
  // The long name if there is a usable one, else the header's name.
  // Neither is repeated in the report: it comes from the sender.
  std::string wanted = pending.name83;
  const char* lost = join.first.flag == '*' ? ReadLongName(in, join.chunk, wanted) : nullptr;
  pending.longName = Target(wanted, pending);
  const std::string written = WrittenName(pending.longName);
  if (lost) {
    report_.Line();
    report_.Line(Fmt("%s; the file gets the name '%s'.", lost, written.c_str()));
  } else if (written != wanted) {
    report_.Line();
    report_.Line(Fmt("The file's own name cannot be used here; it gets the name '%s'.", written.c_str()));
  }
  join.meta.reset(os::Open(join.metaWork, "wb"));
  if (!join.meta) {
    report_.Alert(Fmt("'%s' cannot be written. Stopped.", join.metaPath.c_str()));
    return kWriteError;
  }
  return kOk;
}

int Engine::MissingPart(Joining& join, int part) {
  report_.Alert(Fmt("Part '%s' is missing. Stopped.", (join.folder + join.PartName(part)).c_str()));
  report_.Line("All parts are needed to decode the file; nothing was deleted.");
  report_.Line("Try again once the missing parts have arrived.");
  return join.Abandon(kNotFound);
}

// Every line arrived: the metafile becomes the decoded file; with -k the
// parts and what else was kept for the file go.
int Engine::DeliverDecoded(Joining& join) {
  if (os::FileSize(join.metaWork).value_or(-1) != join.pending.geometry.size) {
    os::RemoveBestEffort(join.metaWork);
    report_.Alert("The decoded data has the wrong length. Stopped.");
    return kWriteError;
  }
  // No index waits for this metafile: if it cannot become the decoded
  // file, it goes, and a later call starts again from the parts.
  if (!Deliver(join.metaWork, WrittenName(join.pending.longName), join.pending, "Decoding")) {
    os::RemoveBestEffort(join.metaWork);
    report_.Line("Nothing was deleted.");
    return kWriteError;
  }
  if (options_.kill) {
    report_.Line();
    for (const std::string& source : join.used) os::RemoveBestEffort(source);
    DeleteAfterSuccess(join.folder, join.base, 0);
  }
  return kOk;
}

// Lines are missing: the metafile waits under its name, with the index and
// the error report that asks the sender for the lines. Correction files
// that are here already are applied at once.
int Engine::KeepWaiting(Joining& join) {
  const std::string& base = join.base;
  // The metafile first, then its index: a call cut short in between leaves
  // a metafile without an index, which the next call removes.
  if (!os::RenameSynced(join.metaWork, OutputPath("", join.metaPath))) {
    os::RemoveBestEffort(join.metaWork);
    report_.Alert(Fmt("'%s' cannot be written. Stopped.", join.metaPath.c_str()));
    return kWriteError;
  }
  if (!SavePending(join.pending, base)) {
    // A metafile without its index could never be completed.
    os::RemoveBestEffort(join.metaPath);
    if (auto index = os::FindFile("", base + ".7ix")) os::RemoveBestEffort(*index);
    return kWriteError;
  }
  ReportIncomplete(join);
  if (options_.kill) {
    report_.Line();
    for (const std::string& source : join.used) os::RemoveBestEffort(source);
    report_.Line("Removed the part files; the metafile holds everything that arrived.");
  }
  if (auto cor = os::FindFile(join.folder, base + ".cor")) {
    report_.Section("Correcting");
    Pending again;
    if (!ReadIndex(OutputPath("", base + ".7ix"), again)) {
      report_.Alert("The index just written cannot be read back. Stopped.");
      return kBadReport;
    }
    return RunCorrections(again, join.metaPath, join.folder, base, *cor);
  }
  return kReportWritten;
}

void Engine::ReportIncomplete(const Joining& join) {
  const long missing = join.pending.MissingCount();
  report_.Line(Fmt("'%s' could not be decoded completely.", join.pending.longName.c_str()));
  report_.Line(Fmt("%s missing or damaged, %s mended. Error report '%s.err' written.",
                   Plural(missing, "line", "lines").c_str(), Plural(join.rebuilt, "line", "lines").c_str(),
                   join.base.c_str()));
  if (missing > join.pending.geometry.size / 620) {
    report_.Line();
    report_.Line("WARNING: more than a tenth of the lines are missing or damaged. Check that the");
    report_.Line("link and the terminal program pass 7PLUS files unchanged (8 bits, no character");
    report_.Line("conversion), and whether parts were lost on the way or damaged at the source.");
  }
}

}  // namespace sevenplus
