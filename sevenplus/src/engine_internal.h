// What the engine's source files share: result codes, the report file
// 7plus.out, the options of one call, the geometry and header of part
// files, a folder's files, the state of a waiting decode, the error report
// and correction files, and the Engine that runs one call. Each section
// names the file that implements it. Only the engine's own files include
// this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec.h"
#include "os.h"
#include "text.h"

namespace sevenplus {

enum Result : int {
  kOk = 0,
  kWriteError = 1,
  kNotFound = 2,
  kNoHeader = 3,
  kWrongPart = 4,
  kBadHeader = 5,
  kBadReport = 7,
  kTooManyParts = 8,
  kBit8 = 9,
  kReportWritten = 11,
  kSizeDiffers = 15,
  kCorrectionIncomplete = 16,
  kTimestampDiffers = 18,
  kEmptyFile = 20,
};

// ---------------------------------------------------------------------------
// report.cpp: 7plus.out and the wording of its lines.

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string Fmt(const char* format, ...);
// "1 line", "2 lines".
std::string Plural(long n, const char* one, const char* many);

// 7plus.out is kept in memory and put in place whole (written under its
// work name, on the disk, renamed): a reader never takes a report cut short,
// or an earlier call's for this one's.
class Report {
 public:
  // Reports into 7plus.out (toFile; an earlier one is removed) or to
  // standard output; false if 7plus.out cannot be written.
  [[nodiscard]] bool Start(bool toFile);
  void Line(std::string_view text = {});
  // A line that starts with a bell, for failures an operator should notice.
  void Alert(std::string_view text);
  void Section(std::string_view title);
  // Adds a success line and puts 7plus.out in place with it at once, before
  // the file it names gets its name: false if it did not land.
  [[nodiscard]] bool Success(std::string_view text);
  // Takes the last success line back (the file it names could not be
  // given its name) and puts 7plus.out in place without it.
  void Retract();
  // Puts 7plus.out in place as it stands, at the end of a call. The call's
  // result code goes back to the caller whether it lands or not: a report
  // that does not land leaves the one last put in place (with the success
  // line, if there was one), or none, as the one of an earlier call was
  // removed at the start.
  void Finish();

 private:
  void Raw(std::string_view text);
  [[nodiscard]] bool Publish(bool sync);

  std::string text_;
  std::size_t successAt_ = std::string::npos;  // where the last success line starts
  bool toFile_ = false;
};

// ---------------------------------------------------------------------------
// options.cpp: the switches of one call.

struct PartRange {
  long first;
  long last;
};

struct Options {
  bool kill = false;
  bool killAll = false;
  bool quiet = false;
  bool force = false;
  bool packetCr = false;
  enum class Size { Default, Bytes, Lines, Parts } size = Size::Default;
  long sizeValue = 0;
  bool haveRange = false;
  bool rangeBad = false;
  std::vector<PartRange> ranges;
  std::vector<std::string> names;

  std::string LineEnd() const { return packetCr ? "\r" : os::kTextLineEnd; }
  // Whether -r asks for part `part` (every part without -r).
  [[nodiscard]] bool WantsPart(int part) const;
};

Options ParseOptions(const std::vector<std::string>& words);
// Bytes per part as asked for, or 0 for "the whole file in one part".
long RequestedBlock(const Options& options, std::int64_t fileSize);
// Byte budget of one correction file before the next one is started.
std::uint64_t CorrectionLimit(const Options& options);

// ---------------------------------------------------------------------------
// part_header.cpp: how an original is split into parts, and the header
// and stop lines of a part file.

struct Geometry {
  std::int64_t size = 0;
  int linesPerPart = 0;
  int parts = 0;
  long totalLines = 0;

  // False if the numbers are out of range or do not fit together.
  [[nodiscard]] bool Set(std::int64_t fileSize, int lines, int partCount);
  long LinesIn(int part) const;
  long Absolute(int part, long line) const { return static_cast<long>(part - 1) * linesPerPart + line; }
  // Bytes of the original carried by a line (fewer in the last one).
  std::size_t BytesOf(long absLine) const;
};

struct Header {
  int part = 0;
  std::string name83;
  Geometry geometry;  // the original's size and split, checked
  unsigned char flag = 0;

  // Whether another part's header names the same original, split the same way.
  [[nodiscard]] bool SameFileAs(const Header& other) const;
};

enum class HeaderStatus { Ok, NotFound, Bit8, Corrupt };

// Reads on to the header line of a part and checks it.
[[nodiscard]] HeaderStatus ReadHeader(LineReader& in, Header& header);
// Reads on to the part's stop line for its timestamp, then goes back to
// just after the header line (read before), ready for the code lines. False
// if the part has no stop line or the line carries no timestamp.
[[nodiscard]] bool ReadStopTimestamp(LineReader& in, std::uint32_t& timestamp);
// Reads on to the next code line of a part that is sound or could be
// mended; false at the stop line or the end of the file. `chunk` and
// `mended` hold the text `sound` points to.
[[nodiscard]] bool NextSoundLine(LineReader& in, std::string& chunk, std::string& mended, SoundLine& sound);

// ---------------------------------------------------------------------------
// folder.cpp: the files of a folder whatever their letter case.

class Folder {
 public:
  explicit Folder(std::string path);
  // Deletes base + single (base.7pl, base.cor, base.err), then base.<letter>01
  // and on, by best effort (os::RemoveBestEffort). Stops after `count`
  // numbers, or, when stopOnGap, after more than ten numbers in a row are
  // missing or stay.
  void DeleteSeries(const std::string& base, const char* single, char letter, int count, bool stopOnGap);

 private:
  [[nodiscard]] std::optional<std::string> Find(const std::string& name) const;
  // Deletes the file if present; true if one was deleted.
  [[nodiscard]] bool Delete(const std::string& name);

  std::string path_;
  std::map<std::string, bool> exact_;
  std::multimap<std::string, std::string> lower_;
};

// Where to write an output: an existing file of that name in another
// letter case is replaced rather than joined by a second one.
std::string OutputPath(const std::string& folder, const std::string& name);

// Writes a file under its work name, which takes its place only when it
// was written completely and is on the disk, so a failed write leaves the
// file as it was: an index never loses lines it lists as missing, and no
// report is cut short. `write` writes the content and says whether every
// write went through.
template <typename Body>
[[nodiscard]] bool ReplaceWhole(const std::string& path, Body write) {
  const std::string temp = os::WorkPathOf(path);
  FilePtr f(os::Open(temp, "wb"));
  if (!f) return false;
  const bool ok = write(f.get());
  if (CloseSynced(f, ok) && os::RenameSynced(temp, path)) return true;
  os::RemoveBestEffort(temp);
  return false;
}

// ---------------------------------------------------------------------------
// pending.cpp: a waiting decode — its index, its metafile and the lines
// still missing.

struct Pending {
  std::string name83;    // lower case
  std::string longName;  // the decoded file's own name (see WrittenName), named in the error report
  std::uint32_t timestamp = 0;
  Geometry geometry;
  std::vector<unsigned char> missing;  // one flag per line of the original

  [[nodiscard]] long MissingCount() const;
  [[nodiscard]] bool MissesLinesIn(int part) const;
  // Fills in a missing line: decodes a sound code line into its place in
  // the metafile and marks it as present. A line already present is left
  // as it is. False (the line stays missing) if the seek or the write
  // failed.
  [[nodiscard]] bool FillLine(std::FILE* meta, long absLine, std::string_view soundLine);
};

// Reads and checks an index; false if it is not one of ours or does not
// make sense.
[[nodiscard]] bool ReadIndex(const std::string& path, Pending& pending);

// ---------------------------------------------------------------------------
// error_report.cpp: the error report that asks the sender for the lines a
// waiting decode misses.

// Writes the error report of a waiting decode, whole or not at all.
[[nodiscard]] bool WriteErrorReport(const std::string& path, const Pending& pending, const std::string& lineEnd);

// What an error report asks for.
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

// Reads the request of an error report (whose CRC was checked); false if
// it is none or does not make sense.
[[nodiscard]] bool ReadRequest(std::FILE* f, ReportRequest& request);

// ---------------------------------------------------------------------------
// correction_file.cpp: correction files, written from the original for the
// lines an error report asks for and read into a waiting metafile.

// Writes one correction as base.cor, then base.c01, ...: a file is ended
// and the next one begun once it holds more than `limit` bytes. Each is
// written under its work name; they get their names together once all are
// whole (Keep), or none is kept.
class CorrectionFiles {
 public:
  CorrectionFiles(std::string base, std::string firstLine, std::string headLine, std::uint64_t limit,
                  std::string lineEnd);
  // Begins the first file (and, from Next, each further one); false if it
  // cannot be written or would be the 257th.
  [[nodiscard]] bool Begin();
  // Whether the current file holds more than the limit.
  [[nodiscard]] bool Full() const { return out_->Count() > limit_; }
  // Ends the current file and begins the next; false if a file so far was
  // not written whole or no further one can be begun.
  [[nodiscard]] bool Next();
  // A line covered by the text CRC.
  void Covered(std::string_view line) { out_->Covered(line); }
  // Whether every write to the current file went through.
  [[nodiscard]] bool Ok() const { return out_->Ok(); }
  // Ends the last file and gives every file its name. False if one was not
  // written whole or cannot be named: none of the files is kept then.
  [[nodiscard]] bool Keep();
  // Removes every file begun, after writing stopped.
  void Discard();
  // The number of the current file (0: base.cor, 1: base.c01, ...) and its name.
  int Number() const { return number_; }
  const std::string& LastName() const { return lastName_; }

 private:
  void End();

  std::string base_, firstLine_, headLine_, lineEnd_;
  std::uint64_t limit_;
  int number_ = 0;
  FilePtr file_;
  std::optional<CrcTextWriter> out_;
  bool ok_ = true;  // every file ended so far was written completely
  std::string lastName_;
  std::vector<std::string> made_;  // the files begun, by their final paths
  std::size_t named_ = 0;          // how many of them got their names
};

// Reads on to a correction file's head line and checks that the file was
// made for the original of `pending`; `timestamp` is the one it carries
// (0 if none).
[[nodiscard]] bool ReadCorrectionHead(LineReader& in, const Pending& pending, std::uint32_t& timestamp);
// Fills the missing lines from the sound code lines that follow the head
// line; false if a write to the metafile failed.
[[nodiscard]] bool FillFromCorrection(LineReader& in, Pending& pending, std::FILE* meta);

// ---------------------------------------------------------------------------
// deliver.cpp: the decoded file's name.

// The name a decoded file is written under. A name of the kind of a
// decode's working files (parts, metafile, index, reports, correction
// files) would be deleted again at once when it is one of this decode's,
// and would replace what another decode keeps waiting in the folder when
// it is one of that one's: whatever its base, it gets a leading '_'. A name
// with a blank or a comma is none of those: the servers never store a
// received file under such a name nor hand one to the engine.
std::string WrittenName(const std::string& name);

// ---------------------------------------------------------------------------
// One call of the engine. engine.cpp dispatches; each command lives in a
// file of its own. A step that returns an int returns a result code: kOk
// to go on, any other to stop the call with.

class Engine {
 public:
  explicit Engine(Options options) : options_(std::move(options)) {}
  [[nodiscard]] int Run();

 private:
  struct Encoding;
  struct Joining;

  [[nodiscard]] int Dispatch();
  // encode.cpp
  [[nodiscard]] int Encode(const std::string& input, const std::string& outFolder);
  [[nodiscard]] int PlanParts(Encoding& job, const std::string& path);
  [[nodiscard]] int CheckPartRange(int parts);
  [[nodiscard]] int WritePart(Encoding& job, int part);
  // decode.cpp
  [[nodiscard]] int Decode(const std::string& folder, const std::string& base, std::optional<std::string> firstPart);
  [[nodiscard]] int JoinParts(Joining& join, const std::string& firstPart);
  [[nodiscard]] int CheckPart(Joining& join, LineReader& in, const std::string& path, int part);
  [[nodiscard]] int BeginMetafile(Joining& join, LineReader& in);
  [[nodiscard]] int MissingPart(Joining& join, int part);
  [[nodiscard]] int DeliverDecoded(Joining& join);
  [[nodiscard]] int KeepWaiting(Joining& join);
  void ReportIncomplete(const Joining& join);
  // continue_pending.cpp
  [[nodiscard]] int ContinuePending(const std::string& folder, const std::string& base);
  [[nodiscard]] int FeedParts(Pending& pending, const std::string& metaPath, const std::string& folder,
                              const std::string& base, bool& foundAny);
  // deliver.cpp
  [[nodiscard]] bool Deliver(const std::string& metaPath, const std::string& target, const Pending& pending,
                             const char* what);
  [[nodiscard]] std::string Target(const std::string& wanted, const Pending& pending);
  void DeleteAfterSuccess(const std::string& folder, const std::string& base, int parts);
  // pending.cpp
  void ClearLeftovers(const std::string& base);
  [[nodiscard]] bool LoadPending(const std::string& indexPath, const std::string& metaPath, Pending& pending);
  [[nodiscard]] bool SavePending(const Pending& pending, const std::string& base);
  [[nodiscard]] bool CloseMetafile(FilePtr& meta, bool written, const std::string& metaPath);
  [[nodiscard]] int RebuildReport(const std::string& indexArg);
  // apply_correction.cpp
  [[nodiscard]] int ApplyCorrection(const std::string& corArg);
  [[nodiscard]] int RunCorrections(Pending& pending, const std::string& metaPath, const std::string& folder,
                                   const std::string& base, const std::string& firstCor);
  [[nodiscard]] int ApplyCorrectionFile(Pending& pending, std::FILE* meta, const std::string& metaPath,
                                        const std::string& path, std::FILE* corFile);
  [[nodiscard]] int FinishCorrection(Pending& pending, const std::string& metaPath, const std::string& folder,
                                     const std::string& base);
  // make_correction.cpp
  [[nodiscard]] int MakeCorrection(const std::string& errArg, const std::string& originalArg);
  [[nodiscard]] int ReadErrorReport(const std::string& errArg, ReportRequest& request);
  [[nodiscard]] int WriteCorrection(const ReportRequest& request, const std::string& origName,
                                    const std::string& origPath, std::FILE* original, const Geometry& geometry);

  Options options_;
  Report report_;
};

}  // namespace sevenplus
