// What the engine's source files share: result codes, the report file
// 7plus.out, the options of one call, the geometry and header of part
// files, the pending state of a waiting decode, and the Engine that runs
// one call. Only the engine's own files include this.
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

// ---------------------------------------------------------------------------
// pending.cpp: a waiting decode — its index, its metafile and the lines
// still missing.

struct Pending {
  std::string name83;    // lower case
  std::string longName;  // the decoded file's own name (see WrittenName), named in the error report
  std::uint32_t timestamp = 0;
  Geometry geometry;
  std::vector<unsigned char> missing;  // one flag per line of the original

  long MissingCount() const;
  // Fills in a missing line: decodes a sound code line into its place in
  // the metafile and marks it as present. A line already present is left
  // as it is. False (the line stays missing) if the seek or the write
  // failed.
  [[nodiscard]] bool FillLine(std::FILE* meta, long absLine, std::string_view soundLine);
};

// Reads and checks an index; false if it is not one of ours or does not
// make sense.
[[nodiscard]] bool ReadIndex(const std::string& path, Pending& pending);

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
// file of its own.

class Engine {
 public:
  explicit Engine(Options options) : options_(std::move(options)) {}
  [[nodiscard]] int Run();

 private:
  [[nodiscard]] int Dispatch();
  // encode.cpp
  [[nodiscard]] int Encode(const std::string& input, const std::string& outFolder);
  // decode.cpp
  [[nodiscard]] int Decode(const std::string& folder, const std::string& base, std::optional<std::string> firstPart);
  void ClearLeftovers(const std::string& base);
  [[nodiscard]] int ContinuePending(const std::string& folder, const std::string& base);
  [[nodiscard]] bool Deliver(const std::string& metaPath, const std::string& target, const Pending& pending, const char* what,
               bool indexWaits);
  void DeleteAfterSuccess(const std::string& folder, const std::string& base, int parts);
  std::string Target(const std::string& wanted, const Pending& pending);
  // pending.cpp
  [[nodiscard]] bool LoadPending(const std::string& indexPath, const std::string& metaPath, Pending& pending);
  [[nodiscard]] bool SavePending(const Pending& pending, const std::string& base);
  [[nodiscard]] bool CloseMetafile(FilePtr& meta, bool written, const std::string& metaPath);
  [[nodiscard]] int RebuildReport(const std::string& indexArg);
  // apply_correction.cpp
  [[nodiscard]] int ApplyCorrection(const std::string& corArg);
  [[nodiscard]] int RunCorrections(Pending& pending, const std::string& metaPath, const std::string& folder,
                     const std::string& base, const std::string& firstCor);
  [[nodiscard]] int FinishCorrection(Pending& pending, const std::string& metaPath, const std::string& folder,
                       const std::string& base);
  // make_correction.cpp
  [[nodiscard]] int MakeCorrection(const std::string& errArg, const std::string& originalArg);

  Options options_;
  Report report_;
};

}  // namespace sevenplus
