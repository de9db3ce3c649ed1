// The 7PLUS engine: command line, encoding, decoding, error reports,
// correction files and the report file 7plus.out.
#include "engine.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../do_7plus.h"
#include "codec.h"
#include "file_name_rule.h"
#include "names.h"
#include "os.h"
#include "text.h"

namespace sevenplus {
namespace {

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

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string Fmt(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

std::string Plural(long n, const char* one, const char* many) { return Fmt("%ld %s", n, n == 1 ? one : many); }

// Parses a whole word of digits in `base` (10 or 16); no sign, no blanks.
bool ParseNumber(std::string_view w, int base, long& out, std::size_t maxDigits = 9) {
  if (w.empty() || w.size() > maxDigits) return false;
  long v = 0;
  for (char c : w) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v * base + d;
  }
  out = v;
  return true;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// ---------------------------------------------------------------------------
// The report file.

class Report {
 public:
  // False if 7plus.out is asked for and cannot be created.
  bool Start(bool toFile) {
    toStdout_ = !toFile;
    if (toFile) {
      file_.reset(os::Open("7plus.out", "wb"));
      if (!file_) return false;
    }
    Line();
    Line("[7PLUS 2.2 engine of the Kestrum mail servers]");
    return true;
  }
  void Raw(std::string_view s) {
    if (s.empty()) return;
    if (file_) {
      if (std::fwrite(s.data(), 1, s.size(), file_.get()) != s.size()) ok_ = false;
    } else if (toStdout_) {
      std::fwrite(s.data(), 1, s.size(), stdout);
    }
  }
  // Writes a success line. The servers take the decoded file's name from
  // it, so 7plus.out is flushed at once: false if the line or anything
  // before it did not land. 7plus.out is then emptied, so that no piece of
  // the line stays behind to be read as a success.
  bool Success(std::string_view s) {
    Line(s);
    if (!file_) return true;
    if (std::fflush(file_.get()) == 0 && ok_) return true;
    file_.reset();  // closed before it is emptied: nothing it holds lands later
    file_.reset(os::Open("7plus.out", "wb"));
    ok_ = false;
    return false;
  }
  void Line(std::string_view s = {}) {
    Raw(s);
    Raw(os::kTextLineEnd);
  }
  // A line that starts with a bell, for failures an operator should notice.
  void Alert(std::string_view s) {
    Raw("\a");
    Line(s);
  }
  void Section(std::string_view title) {
    Line();
    Line(Fmt("=== %.*s ===", static_cast<int>(title.size()), title.data()));
    Line();
  }

 private:
  FilePtr file_;
  bool toStdout_ = false;
  bool ok_ = true;
};

// ---------------------------------------------------------------------------
// Options of one call.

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
};

// Part numbers are read like C integers: 0x.. hexadecimal, a leading 0 octal.
bool ParseCNumber(std::string_view w, long& out) {
  if (w.empty()) return false;
  int base = 10;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    base = 16;
    w.remove_prefix(2);
  } else if (w.size() > 1 && w[0] == '0') {
    base = 8;
    w.remove_prefix(1);
  }
  long v = 0;
  for (char c : w) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (d >= base) return false;
    v = v * base + d;
    if (v > 100000) v = 100000;
  }
  out = v;
  return true;
}

bool ParseRanges(std::string_view s, std::vector<PartRange>& out) {
  out.clear();
  while (true) {
    std::size_t comma = s.find(',');
    std::string_view item = s.substr(0, comma);
    long a = 1, b = 255;
    std::size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      if (!ParseCNumber(item, a)) return false;
      b = a;
    } else {
      std::string_view left = item.substr(0, dash), right = item.substr(dash + 1);
      if (left.empty() && right.empty()) return false;
      if (!left.empty() && !ParseCNumber(left, a)) return false;
      if (!right.empty() && !ParseCNumber(right, b)) return false;
    }
    if (a > b) std::swap(a, b);
    if (a < 1) a = 1;
    if (b < 1) return false;
    out.push_back({a, b});
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
    if (out.size() > 256) return false;
  }
  return true;
}

Options ParseOptions(const std::vector<std::string>& words) {
  Options o;
  auto numberAt = [&](std::size_t i, long& v) {
    return i < words.size() && ParseNumber(words[i], 10, v, 12);
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() < 2 || w[0] != '-') {
      o.names.push_back(w);
      continue;
    }
    std::string sw = Lower(w.substr(1));
    long v = 0;
    if (sw == "k") o.kill = true;
    else if (sw == "ka") o.kill = o.killAll = true;
    else if (sw == "q") o.quiet = true;
    else if (sw == "f") o.force = true;
    else if (sw == "p") o.packetCr = true;
    else if (sw == "sb" || sw == "s" || sw == "sp") {
      if (numberAt(i + 1, v)) {
        ++i;
        o.sizeValue = std::min<long>(v, 999999999L);
        o.size = sw == "sb" ? Options::Size::Bytes : sw == "s" ? Options::Size::Lines : Options::Size::Parts;
      } else if (sw == "s") {
        o.size = Options::Size::Lines;
        o.sizeValue = kMaxLinesPerPart;
      }
    } else if (sw == "r") {
      o.haveRange = true;
      if (i + 1 < words.size()) {
        ++i;
        o.rangeBad = !ParseRanges(words[i], o.ranges);
      } else {
        o.rangeBad = true;
      }
    }
    // Other switches (-y, -g and those of features the servers do not use)
    // change nothing here: outputs are always replaced without a question.
  }
  return o;
}

// Bytes per part as asked for, or 0 for "the whole file in one part".
// A part file costs about 71 bytes per line and two lines for header and
// stop line. A byte count too small for one line gives the default part
// size, and the largest count taken is 36000 bytes.
constexpr long kDefaultBlock = 138 * kDataBytes;
constexpr long kLargestPartBytes = 36000;
constexpr long kSmallestPartBytes = 3 * 71;

long RequestedBlock(const Options& o, std::int64_t fileSize) {
  switch (o.size) {
    case Options::Size::Default:
      return kDefaultBlock;
    case Options::Size::Bytes: {
      long n = o.sizeValue;
      if (n < kSmallestPartBytes) return kDefaultBlock;
      if (n > kLargestPartBytes) n = kLargestPartBytes;
      return (n / 71 - 2) * kDataBytes;
    }
    case Options::Size::Lines:
      return std::min<long>(o.sizeValue, 100000) * kDataBytes;
    case Options::Size::Parts: {
      if (o.sizeValue <= 0) return 0;
      std::int64_t lines = (fileSize + kDataBytes - 1) / kDataBytes;
      std::int64_t per = (lines + o.sizeValue - 1) / o.sizeValue;
      return static_cast<long>(std::min<std::int64_t>(per, 100000) * kDataBytes);
    }
  }
  return kDefaultBlock;
}

// Byte budget of one correction file before the next one is started.
std::uint64_t CorrectionLimit(const Options& o) {
  if (o.size == Options::Size::Default) return 9940;
  long block = RequestedBlock(o, kMaxFileSize);
  if (block <= 0) return 9940;
  return static_cast<std::uint64_t>(block / kDataBytes) * 71;
}

// ---------------------------------------------------------------------------
// Geometry of an original file split into parts.

struct Geometry {
  std::int64_t size = 0;
  int lpp = 0;    // lines per part
  int parts = 0;
  long totalLines = 0;

  bool Set(std::int64_t s, int l, int p) {
    if (s < 1 || s > kMaxFileSize || l < 1 || l > kMaxLinesPerPart || p < 1 || p > kMaxParts) return false;
    size = s;
    lpp = l;
    parts = p;
    totalLines = static_cast<long>((s + kDataBytes - 1) / kDataBytes);
    return static_cast<long>(p - 1) * l < totalLines && totalLines <= static_cast<long>(p) * l;
  }
  long LinesIn(int part) const {
    if (part < 1 || part > parts) return 0;
    return part < parts ? lpp : totalLines - static_cast<long>(parts - 1) * lpp;
  }
  long Absolute(int part, long line) const { return static_cast<long>(part - 1) * lpp + line; }
  std::size_t BytesOf(long absLine) const {
    if (absLine == totalLines - 1) {
      std::int64_t r = size % kDataBytes;
      return static_cast<std::size_t>(r == 0 ? kDataBytes : r);
    }
    return kDataBytes;
  }
};

std::string Base83Of(const std::string& name83) {
  std::size_t dot = name83.rfind('.');
  return dot == std::string::npos ? name83 : name83.substr(0, dot);
}

// A header's 8.3 name word: printable, no characters that make a path.
bool Valid83Word(std::string_view w) {
  if (w.empty() || w.size() > 12) return false;
  for (char c : w) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u > 0x7E || std::strchr("/\\:*?\"<>|", c)) return false;
  }
  return true;
}

// The shared rule for names from remote stations, as it applies to the
// name a decoded file is written under (blanks inside are common there).
bool IsDecodedFileName(const std::string& name) {
  return kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded);
}

// ---------------------------------------------------------------------------
// Finding and deleting files whatever their letter case.

class Folder {
 public:
  explicit Folder(std::string path) : path_(std::move(path)) {
    for (std::string& n : os::ListFiles(path_)) {
      exact_[n] = true;
      lower_.emplace(Lower(n), n);
    }
  }
  std::optional<std::string> Find(const std::string& name) const {
    if (exact_.count(name)) return path_ + name;
    auto it = lower_.find(Lower(name));
    if (it == lower_.end()) return std::nullopt;
    return path_ + it->second;
  }
  // Deletes the file if present; true if one was deleted.
  bool Delete(const std::string& name) {
    auto p = Find(name);
    if (!p) return false;
    std::string stored = p->substr(path_.size());
    exact_.erase(stored);
    for (auto it = lower_.begin(); it != lower_.end(); ++it)
      if (it->second == stored) {
        lower_.erase(it);
        break;
      }
    return os::Remove(*p);
  }
  // Deletes base.<letter>01 and on. Stops after `count` numbers, or, when
  // stopOnGap, after more than ten numbers in a row are missing.
  void DeleteNumbered(const std::string& base, char letter, int count, bool stopOnGap) {
    int gap = 0;
    for (int n = 1; n <= count; ++n) {
      if (Delete(base + Fmt(".%c%02x", letter, n))) {
        gap = 0;
      } else if (stopOnGap && ++gap > 10) {
        break;
      }
    }
  }

 private:
  std::string path_;
  std::map<std::string, bool> exact_;
  std::multimap<std::string, std::string> lower_;
};

// Where to write an output: an existing file of that name in another
// letter case is replaced rather than joined by a second one.
std::string OutputPath(const std::string& folder, const std::string& name) {
  auto found = os::FindFile(folder, name);
  return found ? *found : folder + name;
}

// ---------------------------------------------------------------------------
// Headers of part files.

struct Header {
  int part = 0;
  int parts = 0;
  std::string name83;
  std::int64_t size = 0;
  int lpp = 0;
  unsigned char flag = 0;
};

enum class HeaderStatus { Ok, NotFound, Bit8, Corrupt };

HeaderStatus ReadHeader(LineReader& in, Header& h) {
  std::string chunk;
  while (true) {
    if (!in.Next(chunk)) return HeaderStatus::NotFound;
    if (StartsWith(chunk, " go_7+.")) break;
  }
  std::string line(Content(chunk));
  if (!MiniCrcValid(line)) RepairLine(line, true);
  if (!HasMarker(line)) return HeaderStatus::Bit8;
  if (!MiniCrcValid(line) || line.size() < 8) return HeaderStatus::Corrupt;
  auto w = Words(std::string_view(line).substr(8));
  if (w.size() < 10) return HeaderStatus::Corrupt;
  long part, parts, size, lpp;
  if (!ParseNumber(w[0], 10, part, 3) || !ParseNumber(w[2], 10, parts, 3) || !ParseNumber(w[4], 10, size, 7) ||
      !ParseNumber(w[6], 16, lpp, 3) || !Valid83Word(w[3]) || w[9].size() < 4)
    return HeaderStatus::Corrupt;
  Geometry g;
  if (!g.Set(size, static_cast<int>(lpp), static_cast<int>(parts)) || part < 1 || part > parts)
    return HeaderStatus::Corrupt;
  h.part = static_cast<int>(part);
  h.parts = static_cast<int>(parts);
  h.name83 = std::string(w[3]);
  h.size = size;
  h.lpp = static_cast<int>(lpp);
  h.flag = static_cast<unsigned char>(w[9][3]);
  return HeaderStatus::Ok;
}

// Reads the timestamp of a stop line; false if the line does not carry one.
bool StopTimestamp(std::string line, std::uint32_t& ts) {
  if (!MiniCrcValid(line)) RepairLine(line, true);
  if (!MiniCrcValid(line)) return false;
  if (!StartsWith(line, " stop_7+. ")) return false;
  auto w = Words(std::string_view(line).substr(10));
  if (w.size() < 2 || w[1].size() < 3 || w[1].front() != '[') return false;
  std::string_view hex = w[1].substr(1);
  std::size_t close = hex.find(']');
  if (close == std::string_view::npos) return false;
  long v;
  if (!ParseNumber(hex.substr(0, close), 16, v, 8)) return false;
  ts = static_cast<std::uint32_t>(v);
  return true;
}

// Reads on to a part's stop line and takes its timestamp; false if the part
// has no stop line or the line carries no timestamp.
bool ReadStopTimestamp(LineReader& in, std::uint32_t& ts) {
  std::string chunk;
  while (in.Next(chunk))
    if (StartsWith(chunk, " stop_7+")) return StopTimestamp(std::string(Content(chunk)), ts);
  return false;
}

// ---------------------------------------------------------------------------
// The pending state of a decode: index, metafile and missing lines.

struct Pending {
  std::string name83;    // lower case
  std::string longName;  // the name the decoded file gets
  std::uint32_t ts = 0;
  Geometry geo;
  std::vector<unsigned char> missing;  // one flag per line of the original

  long MissingCount() const { return static_cast<long>(std::count(missing.begin(), missing.end(), 1)); }
};

void PutLe(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Writes a file through a temporary one that takes its place only when it
// was written completely, so a failed write leaves the file as it was: an
// index never loses lines it lists as missing, and no report is cut short.
template <typename Body>
bool ReplaceWhole(const std::string& path, Body write) {
  const std::string temp = path + ".new";
  FilePtr f(os::Open(temp, "wb"));
  if (!f) return false;
  bool ok = write(f.get());
  ok = std::fclose(f.release()) == 0 && ok;
  if (ok && os::Rename(temp, path)) return true;
  os::Remove(temp);
  return false;
}

bool WriteIndex(const std::string& path, const Pending& p) {
  std::string s = "7PLUS-index\n" + p.name83 + "\n" + p.longName + "\n";
  PutLe(s, p.ts, 4);
  PutLe(s, static_cast<std::uint32_t>(p.geo.lpp), 2);
  PutLe(s, static_cast<std::uint32_t>(p.MissingCount()), 4);
  long n = p.geo.totalLines;
  for (long i = 0; i < n;) {
    if (!p.missing[static_cast<std::size_t>(i)]) {
      ++i;
      continue;
    }
    long j = i;
    while (j < n && p.missing[static_cast<std::size_t>(j)]) ++j;
    PutLe(s, static_cast<std::uint32_t>(i), 4);
    PutLe(s, static_cast<std::uint32_t>(j), 4);
    i = j;
  }
  PutLe(s, 0xFFFFFFFFu, 4);
  PutLe(s, static_cast<std::uint32_t>(p.geo.size), 4);
  return ReplaceWhole(path, [&](std::FILE* f) { return std::fwrite(s.data(), 1, s.size(), f) == s.size(); });
}

bool ReadLe(std::FILE* f, std::uint32_t& v, int bytes) {
  unsigned char b[4];
  if (std::fread(b, 1, static_cast<std::size_t>(bytes), f) != static_cast<std::size_t>(bytes)) return false;
  v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
  return true;
}

bool ReadTextField(std::FILE* f, std::string& out, std::size_t maxLen) {
  out.clear();
  while (true) {
    int c = std::fgetc(f);
    if (c == EOF) return false;
    if (c == '\n') return true;
    if (out.size() >= maxLen) return false;
    out.push_back(static_cast<char>(c));
  }
}

// Reads and checks an index; false if it is not one of ours or does not
// make sense.
bool ReadIndex(const std::string& path, Pending& p) {
  FilePtr f(os::Open(path, "rb"));
  if (!f) return false;
  std::string magic;
  if (!ReadTextField(f.get(), magic, 16) || magic != "7PLUS-index") return false;
  if (!ReadTextField(f.get(), p.name83, 12) || !Valid83Word(p.name83)) return false;
  if (!ReadTextField(f.get(), p.longName, 60) || p.longName.empty()) return false;
  std::uint32_t ts, lpp, count;
  if (!ReadLe(f.get(), ts, 4) || !ReadLe(f.get(), lpp, 2) || !ReadLe(f.get(), count, 4)) return false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  while (true) {
    std::uint32_t a, b;
    if (!ReadLe(f.get(), a, 4)) return false;
    if (a == 0xFFFFFFFFu) break;
    if (!ReadLe(f.get(), b, 4)) return false;
    if (a >= b || (!ranges.empty() && a < ranges.back().second) || b > 131072u) return false;
    ranges.emplace_back(a, b);
  }
  std::uint32_t size;
  if (!ReadLe(f.get(), size, 4)) return false;
  long total = static_cast<long>((static_cast<std::int64_t>(size) + kDataBytes - 1) / kDataBytes);
  if (lpp < 1 || lpp > kMaxLinesPerPart) return false;
  long parts = (total + static_cast<long>(lpp) - 1) / static_cast<long>(lpp);
  if (!p.geo.Set(size, static_cast<int>(lpp), static_cast<int>(std::max<long>(parts, 1)))) return false;
  p.ts = ts;
  p.missing.assign(static_cast<std::size_t>(p.geo.totalLines), 0);
  std::uint32_t sum = 0;
  for (auto [a, b] : ranges) {
    if (b > static_cast<std::uint32_t>(p.geo.totalLines)) return false;
    for (std::uint32_t i = a; i < b; ++i) p.missing[i] = 1;
    sum += b - a;
  }
  return sum == count;
}

// Writes the error report listing the lines still missing.
bool WriteErrorReportTo(std::FILE* f, const Pending& p, const std::string& lineEnd) {
  TextWriter w(f, lineEnd);
  std::uint16_t crc = 0;
  auto covered = [&](const std::string& s) {
    w.Line(s);
    crc = TextCrcLine(crc, s);
  };
  std::string up = Upper(p.name83);
  w.Line(" go_text. " + Base83Of(up) + ".ERR");
  std::string second = "7PLUS error report: " + up + Fmt(" %03X", p.geo.lpp);
  if (p.longName != Lower(p.name83)) second += " /" + p.longName + "/";
  second += Fmt(" %lld", static_cast<long long>(p.geo.size));
  covered(second);
  for (int part = 1; part <= p.geo.parts; ++part) {
    long n = p.geo.LinesIn(part);
    long first = p.geo.Absolute(part, 0);
    bool any = false;
    for (long l = 0; l < n && !any; ++l) any = p.missing[static_cast<std::size_t>(first + l)] != 0;
    if (!any) continue;
    covered(Fmt("%02X", part));
    std::string cur;
    int count = 0;
    for (long l = 0; l < n; ++l) {
      if (!p.missing[static_cast<std::size_t>(first + l)]) continue;
      cur += Fmt("%03lX", l);
      if (++count % 18 == 0) {
        covered(cur);
        cur.clear();
      } else {
        cur += ' ';
      }
    }
    covered(cur + "FFF");
  }
  covered(Fmt("[%X]", p.ts));
  covered("00");
  w.Line(Fmt("CRC %04X", crc));
  w.Line(" stop_text.");
  return w.Ok();
}

bool WriteErrorReport(const std::string& path, const Pending& p, const std::string& lineEnd) {
  return ReplaceWhole(path, [&](std::FILE* f) { return WriteErrorReportTo(f, p, lineEnd); });
}

// Writes the bytes of one line of the original at its place in the
// metafile; false if the seek or the write fails. A seek flushes what the
// stream holds, so it also reports a write before that did not land.
bool WriteLineAt(std::FILE* meta, long absLine, const unsigned char* bytes, std::size_t count) {
  return std::fseek(meta, absLine * kDataBytes, SEEK_SET) == 0 && std::fwrite(bytes, 1, count, meta) == count;
}

// Flushes and closes a file written to; true only if every write, the
// flush and the close went through.
bool CloseWritten(FilePtr& f, bool written) {
  written = written && std::fflush(f.get()) == 0 && !std::ferror(f.get());
  return std::fclose(f.release()) == 0 && written;
}

// ---------------------------------------------------------------------------
// Text CRC check of error reports and correction files.

enum class TextCheck { Ok, NoStart, NoCrc, Bad };

TextCheck CheckTextCrc(std::FILE* f, std::string_view start, std::string_view end) {
  LineReader in(f);
  std::string chunk;
  bool started = false;
  std::uint16_t crc = 0;
  while (in.Next(chunk)) {
    if (!started) {
      if (!StartsWith(chunk, start)) continue;
      started = true;
    }
    crc = TextCrcChunk(crc, chunk);
    if (StartsWith(chunk, end)) {
      if (!in.Next(chunk) || !StartsWith(chunk, "CRC ")) return TextCheck::NoCrc;
      long v;
      if (chunk.size() < 8 || !ParseNumber(std::string_view(chunk).substr(4, 4), 16, v, 4)) return TextCheck::NoCrc;
      return static_cast<std::uint16_t>(v) == crc ? TextCheck::Ok : TextCheck::Bad;
    }
  }
  return started ? TextCheck::NoCrc : TextCheck::NoStart;
}

// ---------------------------------------------------------------------------
// One call of the engine.

class Engine {
 public:
  explicit Engine(Options o) : o_(std::move(o)) {}
  int Run();

 private:
  int Dispatch();
  int Encode(const std::string& input, const std::string& outFolder);
  int Decode(const std::string& folder, const std::string& base, std::optional<std::string> firstPart);
  int ContinuePending(const std::string& folder, const std::string& base);
  int ApplyCorrection(const std::string& corArg);
  int RunCorrections(Pending& p, const std::string& metaPath, const std::string& folder, const std::string& base,
                     const std::string& firstCor);
  int FinishCorrection(Pending& p, const std::string& metaPath, const std::string& folder, const std::string& base);
  int MakeCorrection(const std::string& errArg, const std::string& originalArg);
  int RebuildReport(const std::string& indexArg);
  bool SavePending(const Pending& p, const std::string& base);
  bool Deliver(const std::string& metaPath, const std::string& target, const Pending& p, const char* what,
               bool indexWaits);
  void DeleteAfterSuccess(const std::string& folder, const std::string& base, int parts);
  std::string Target(const std::string& wanted, const Pending& p, const std::string& base);

  Options o_;
  Report r_;
};

int Engine::Run() {
  // Under -Q the callers learn the outcome from 7plus.out; without it
  // nothing is done.
  if (!r_.Start(o_.quiet)) return kWriteError;
  return Dispatch();
}

int Engine::Dispatch() {
  if (o_.names.empty()) {
    r_.Alert("No file name given. Nothing to do.");
    return kNotFound;
  }
  const std::string& arg = o_.names[0];
  std::string folder = os::FolderOf(arg), name = os::NameOf(arg);
  std::size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : Lower(name.substr(dot));
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::string second = o_.names.size() > 1 ? o_.names[1] : std::string();

  if (ext.rfind(".cor", 0) == 0 || (ext.size() == 4 && ext[1] == 'c' && isHex(ext[2]) && isHex(ext[3])))
    return ApplyCorrection(arg);
  if (ext.rfind(".7pl", 0) == 0 || ext.rfind(".p01", 0) == 0) {
    auto first = os::FindFile(folder, name);
    if (!first) {
      r_.Alert(Fmt("Cannot open '%s'. Stopped.", arg.c_str()));
      return kNotFound;
    }
    return Decode(folder, stem, first);
  }
  if (ext == ".7ix") return RebuildReport(arg);
  if (ext.rfind(".err", 0) == 0) return MakeCorrection(arg, second);
  if (dot != std::string::npos) return Encode(arg, second);
  // No extension: a name of received parts is decoded. A file of that very
  // name is encoded only when nothing received under the name is waiting,
  // so that a received part is never encoded over.
  bool received = os::FindFile(folder, name + ".p01") || os::FindFile(folder, name + ".7pl") ||
                  os::FindFile("", name + ".7mf");
  if (!received && os::IsFile(arg)) return Encode(arg, second);
  return Decode(folder, name, std::nullopt);
}

// ---------------------------------------------------------------------------
// Encoding.

int Engine::Encode(const std::string& input, const std::string& outArg) {
  auto path = os::FindFile(os::FolderOf(input), os::NameOf(input));
  if (!path) {
    r_.Alert(Fmt("'%s' does not exist. Stopped.", input.c_str()));
    return kNotFound;
  }
  std::int64_t size = os::FileSize(*path).value_or(0);
  if (size == 0) {
    r_.Line();
    r_.Line(Fmt("'%s' is empty; a file of no bytes cannot be encoded.", input.c_str()));
    return kEmptyFile;
  }
  EncodedNames nm = MakeNames(os::NameOf(*path));
  if (nm.truncated) {
    r_.Line();
    r_.Alert("The original's name is longer than 60 characters.");
    r_.Line(Fmt("It travels as \"%s\" instead of \"%s\".", nm.longName.c_str(), os::NameOf(*path).c_str()));
  }
  if (size > kMaxFileSize) {
    r_.Alert("The file is too big: it would need more than 255 parts. Stopped.");
    return kTooManyParts;
  }
  long block = RequestedBlock(o_, size);
  if (block <= 0 || block > size) block = static_cast<long>(size);
  if (block > kMaxLinesPerPart * kDataBytes) {
    block = kMaxLinesPerPart * kDataBytes;
    r_.Line("Parts are limited to 512 lines each.");
  }
  const int lpp = static_cast<int>((block + kDataBytes - 1) / kDataBytes);
  const std::int64_t partCount = (size + block - 1) / block;
  if (partCount > kMaxParts) {
    r_.Alert(Fmt("This part size would give %lld parts; at most 255 are possible. Choose larger parts. Stopped.",
                 static_cast<long long>(partCount)));
    return kTooManyParts;
  }
  const int parts = static_cast<int>(partCount);
  Geometry geo;
  geo.size = size;
  geo.lpp = lpp;
  geo.parts = parts;
  geo.totalLines = static_cast<long>((size + kDataBytes - 1) / kDataBytes);

  r_.Section("Encoding");
  if (o_.haveRange) {
    long first = 0;
    if (!o_.rangeBad)
      for (const PartRange& pr : o_.ranges)
        if (first == 0 || pr.first < first) first = pr.first;
    if (o_.rangeBad || first > parts) {
      r_.Alert(o_.rangeBad ? "The list of parts to encode cannot be read. Stopped."
                           : Fmt("Part %ld was asked for, but the file has only %d parts. Stopped.", first, parts));
      return kWriteError;
    }
  }
  auto wanted = [&](int k) {
    if (!o_.haveRange) return true;
    for (const PartRange& pr : o_.ranges)
      if (k >= pr.first && k <= pr.last) return true;
    return false;
  };

  std::string outFolder = outArg;
  if (!outFolder.empty() && !os::IsSeparator(outFolder.back())) outFolder += '/';
  const std::string baseUp = Upper(nm.base83);
  const std::string name83Up = Upper(nm.Name83());
  auto partName = [&](int k) { return parts == 1 ? nm.base83 + ".7pl" : nm.base83 + Fmt(".p%02x", k); };

  FilePtr in(os::Open(*path, "rb"));
  if (!in) {
    r_.Alert(Fmt("'%s' cannot be read. Stopped.", input.c_str()));
    return kNotFound;
  }
  const std::uint32_t ts = os::DosTime(*path);
  const std::string eol = o_.LineEnd();
  std::vector<char> outBuf(1 << 16);
  unsigned char data[kDataBytes];
  char line[kLineChars + 1];

  for (int k = 1; k <= parts; ++k) {
    if (!wanted(k)) continue;
    std::string out = outFolder + partName(k);
    if (os::IsFile(out)) {
      r_.Line(Fmt("Replaced the existing '%s'.", out.c_str()));
      // A new file instead of an emptied one: some file systems write an
      // emptied and rewritten file through to the disk at once.
      os::Remove(out);
    }
    FilePtr f(os::Open(out, "wb"));
    if (!f) {
      r_.Line();
      r_.Alert(Fmt("'%s' cannot be written. Stopped.", out.c_str()));
      return kWriteError;
    }
    std::setvbuf(f.get(), outBuf.data(), _IOFBF, outBuf.size());
    TextWriter w(f.get(), eol);
    const long n = geo.LinesIn(k);
    std::string head = Fmt(" go_7+. %03d of %03d %-12s %07lld %04lX %03X (7PLUS v2.2) ", k, parts,
                           name83Up.c_str(), static_cast<long long>(size), static_cast<unsigned long>(n * 64), lpp);
    head.resize(62, ' ');
    std::memcpy(line, head.data(), 62);
    FinishMarkedLine(line, '*');
    w.Line(std::string_view(line, kLineChars));
    if (k == 1) {
      std::string ln = "/" + nm.longName;
      ln.resize(62, '/');
      std::memcpy(line, ln.data(), 62);
      FinishMarkedLine(line, '*');
      w.Line(std::string_view(line, kLineChars));
    }
    // A part that cannot be finished is removed, not left cut short.
    auto drop = [&] {
      f.reset();
      os::Remove(out);
    };
    if (std::fseek(in.get(), static_cast<long>(static_cast<std::int64_t>(k - 1) * lpp * kDataBytes), SEEK_SET) != 0) {
      drop();
      r_.Alert(Fmt("'%s' cannot be read. Stopped.", input.c_str()));
      return kNotFound;
    }
    for (long l = 0; l < n && w.Ok(); ++l) {
      std::size_t want = geo.BytesOf(geo.Absolute(k, l));
      std::memset(data, 0, sizeof data);
      if (std::fread(data, 1, want, in.get()) != want) {
        drop();
        r_.Alert(Fmt("'%s' changed while it was read. Stopped.", input.c_str()));
        return kWriteError;
      }
      EncodeCodeLine(data, static_cast<unsigned>(l), line);
      w.Line(std::string_view(line, kLineChars));
    }
    std::string stop = parts == 1 ? Fmt(" stop_7+. (%s.7PL) [%X]", baseUp.c_str(), ts)
                                  : Fmt(" stop_7+. (%s.P%02X/%02X) [%X]", baseUp.c_str(), k, parts, ts);
    stop.resize(62, ' ');
    std::memcpy(line, stop.data(), 62);
    FinishMarkedLine(line, 0xDB);
    w.Line(std::string_view(line, kLineChars));
    bool closed = std::fclose(f.release()) == 0;
    if (!w.Ok() || !closed) {
      os::Remove(out);
      r_.Line();
      r_.Alert(Fmt("Writing '%s' failed; it was removed. Stopped.", out.c_str()));
      return kWriteError;
    }
  }
  if (parts == 1)
    r_.Line(Fmt("Wrote '%s'.", (outFolder + partName(1)).c_str()));
  else
    r_.Line(Fmt("Wrote the parts '%s' to '%s'.", (outFolder + partName(1)).c_str(),
                (outFolder + partName(parts)).c_str()));
  r_.Line();
  r_.Line("Encoding finished without errors.");
  return kOk;
}

// ---------------------------------------------------------------------------
// Decoding.

// Writes the index and the error report of a waiting decode. Each either
// lands whole or leaves the one before in place.
bool Engine::SavePending(const Pending& p, const std::string& base) {
  if (!WriteIndex(OutputPath("", base + ".7ix"), p)) {
    r_.Alert(Fmt("The index '%s.7ix' cannot be written. Stopped.", base.c_str()));
    return false;
  }
  if (!WriteErrorReport(OutputPath("", base + ".err"), p, o_.LineEnd())) {
    r_.Alert(Fmt("The error report '%s.err' cannot be written. Stopped.", base.c_str()));
    return false;
  }
  return true;
}

// Gives the complete metafile the decoded file's name and writes the
// success line ("Decoding" or "Correction" successful). Deletes nothing:
// the caller deletes the sources only once this holds. If the success
// line did not land, the decoded file is taken back: into the metafile
// when an index waits for it, else away (the parts are all still there).
bool Engine::Deliver(const std::string& metaPath, const std::string& target, const Pending& p, const char* what,
                     bool indexWaits) {
  if (os::IsFile(target)) r_.Line(Fmt("Replaced the existing '%s'.", target.c_str()));
  if (!os::Rename(metaPath, target)) {
    r_.Alert(Fmt("'%s' cannot be written. Stopped.", target.c_str()));
    return false;
  }
  if (p.ts) os::SetDosTime(target, p.ts);
  r_.Line();
  if (r_.Success(Fmt("%s successful! '%s', %lld bytes.", what, target.c_str(), static_cast<long long>(p.geo.size))))
    return true;
  if (indexWaits) os::Rename(target, metaPath);
  else os::Remove(target);
  r_.Alert("7plus.out cannot be written, so the decoded file was taken back. Stopped.");
  return false;
}

// The name a finished file gets: the wanted name if the rule for decoded
// files accepts it, else a safe name made from the header's 8.3 name. A
// name of one of this decode's own files (parts, metafile, index, reports)
// would be deleted again at once, so such a name gets a leading underscore.
std::string Engine::Target(const std::string& wanted, const Pending& p, const std::string& base) {
  std::string name = IsDecodedFileName(wanted) ? wanted : SafeFileName(p.name83);
  std::string low = Lower(name), b = Lower(base);
  // The index and the error report are written as NAME.new first.
  if (low.size() > 4 && low.compare(low.size() - 4, 4, ".new") == 0) low.resize(low.size() - 4);
  if (low.size() == b.size() + 4 && low.compare(0, b.size(), b) == 0 && low[b.size()] == '.') {
    std::string ext = low.substr(b.size() + 1);
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (ext == "7pl" || ext == "7mf" || ext == "7ix" || ext == "err" || ext == "cor" ||
        ((ext[0] == 'p' || ext[0] == 'c' || ext[0] == 'e') && hex(ext[1]) && hex(ext[2])))
      name = "_" + name;
  }
  return name;
}

void Engine::DeleteAfterSuccess(const std::string& folder, const std::string& base, int parts) {
  Folder dir(folder);
  if (parts > 0) {
    dir.Delete(base + ".7pl");
    dir.DeleteNumbered(base, 'p', parts, false);
  }
  dir.Delete(base + ".cor");
  dir.DeleteNumbered(base, 'c', 255, !o_.killAll);
  Folder here("");
  here.Delete(base + ".err");
  here.DeleteNumbered(base, 'e', 255, !o_.killAll);
  if (!folder.empty()) {
    dir.Delete(base + ".err");
    dir.DeleteNumbered(base, 'e', 255, !o_.killAll);
  }
  r_.Line("Removed the files that are no longer needed.");
}

int Engine::Decode(const std::string& folder, const std::string& base, std::optional<std::string> firstPart) {
  if (!firstPart) {
    if (os::FindFile("", base + ".7mf")) return ContinuePending(folder, base);
    firstPart = os::FindFile(folder, base + ".p01");
    if (!firstPart) firstPart = os::FindFile(folder, base + ".7pl");
    if (!firstPart) {
      r_.Alert(Fmt("Neither '%s.7pl' nor '%s.p01' can be opened. Stopped.", (folder + base).c_str(),
                   (folder + base).c_str()));
      return kNotFound;
    }
  }
  r_.Section("Decoding");

  const std::string metaPath = base + ".7mf";
  FilePtr meta;
  auto abandon = [&](int code) {
    if (meta) {
      meta.reset();
      os::Remove(metaPath);
    }
    return code;
  };

  Header first;
  Pending p;
  std::vector<std::string> used;
  std::uint32_t ts = 0;
  bool haveTs = false;
  bool metaOk = true;  // every write to the metafile went through
  long rebuilt = 0;
  std::vector<char> metaBuf(1 << 16);
  std::string chunk;
  unsigned char data[kDataBytes];

  for (int k = 1; metaOk && (k == 1 || k <= first.parts); ++k) {
    std::string path;
    if (k == 1) {
      path = *firstPart;
    } else {
      auto found = os::FindFile(folder, base + Fmt(".p%02x", k));
      if (!found) {
        r_.Alert(Fmt("Part '%s' is missing. Stopped.", (folder + base + Fmt(".p%02x", k)).c_str()));
        r_.Line("All parts are needed to decode the file; nothing was deleted.");
        r_.Line("Try again once the missing parts have arrived.");
        return abandon(kNotFound);
      }
      path = *found;
    }
    FilePtr f(os::Open(path, "rb"));
    if (!f) {
      r_.Alert(Fmt("'%s' cannot be opened. Stopped.", path.c_str()));
      return abandon(kNotFound);
    }
    LineReader in(f.get());
    Header h;
    switch (ReadHeader(in, h)) {
      case HeaderStatus::NotFound:
        r_.Alert(Fmt("'%s' holds no 7PLUS header line. Stopped.", path.c_str()));
        return abandon(kNoHeader);
      case HeaderStatus::Bit8:
        r_.Alert(Fmt("'%s' lost the eighth bit of its bytes on the way and cannot be decoded.", path.c_str()));
        r_.Line("The link or the terminal program must pass all 8 bits; fetch the file again");
        r_.Line("after correcting the settings.");
        return abandon(kBit8);
      case HeaderStatus::Corrupt:
        r_.Line(Fmt("The header line of '%s' is damaged. Stopped.", path.c_str()));
        return abandon(kBadHeader);
      case HeaderStatus::Ok:
        break;
    }
    if (k == 1) {
      first = h;
    } else if (h.parts != first.parts || !EqualIgnoringCase(h.name83, first.name83) || h.size != first.size ||
               h.lpp != first.lpp) {
      r_.Line(Fmt("The header line of '%s' belongs to another file. Stopped.", path.c_str()));
      return abandon(kBadHeader);
    }
    if (h.part != k) {
      r_.Alert(Fmt("'%s' does not hold part %d. Stopped.", path.c_str(), k));
      return abandon(kWrongPart);
    }
    // A part of another file of the same name, size and split (another
    // station's, or an older encoding) would be decoded into this one
    // unnoticed: its stop line's timestamp must be the one known from the
    // parts before it. The stop line comes last, so it is read before any
    // line of the part is used. The parts do not belong together, as with
    // a header naming another file, hence the same result code 5 (18 is
    // for a correction source that does not fit a waiting metafile).
    std::uint32_t partTs = 0;
    const bool partHasTs = ReadStopTimestamp(in, partTs);
    if (haveTs && partHasTs && ts && partTs && partTs != ts) {
      r_.Alert(Fmt("'%s' belongs to another file: part %d carries another timestamp than the parts before it.",
                   path.c_str(), k));
      r_.Line("Decoding stopped; all parts were left in place.");
      return abandon(kBadHeader);
    }
    if (!haveTs && partHasTs) {
      haveTs = true;
      ts = partTs;
    }
    in.Restart();
    ReadHeader(in, h);
    if (k == 1) {
      p.name83 = Lower(first.name83);
      p.geo.Set(first.size, first.lpp, first.parts);
      p.missing.assign(static_cast<std::size_t>(p.geo.totalLines), 0);
      // The long name if there is a usable one, else the header's name.
      // Neither is repeated in the report: it comes from the sender.
      std::string wanted = p.name83;
      const char* lost = nullptr;
      if (first.flag == '*') {
        bool ok = in.Next(chunk);
        std::string_view ln = ok ? Content(chunk) : std::string_view();
        if (ok && MiniCrcValid(ln) && !ln.empty() && ln[0] == '/') {
          std::size_t end = ln.find('/', 1);
          std::string name(ln.substr(1, std::min<std::size_t>(end == std::string_view::npos ? ln.size() : end, 61) - 1));
          if (IsDecodedFileName(name)) wanted = name;
          else lost = "The name in the long-name line is not a plain file name";
        } else {
          lost = "The long-name line is damaged";
        }
      }
      p.longName = Target(wanted, p, base);
      if (lost) {
        r_.Line();
        r_.Line(Fmt("%s; the file gets the name '%s'.", lost, p.longName.c_str()));
      } else if (p.longName != wanted) {
        r_.Line();
        r_.Line(Fmt("The file's own name cannot be used here; it gets the name '%s'.", p.longName.c_str()));
      }
      meta.reset(os::Open(metaPath, "wb"));
      if (!meta) {
        r_.Alert(Fmt("'%s' cannot be written. Stopped.", metaPath.c_str()));
        return kWriteError;
      }
      std::setvbuf(meta.get(), metaBuf.data(), _IOFBF, metaBuf.size());
    }
    used.push_back(path);

    const long n = p.geo.LinesIn(k);
    long last = -1;
    auto putLine = [&](long line, const unsigned char* bytes) {
      long abs = p.geo.Absolute(k, line);
      std::size_t count = p.geo.BytesOf(abs);
      if (!bytes) {
        std::memset(data, 0, sizeof data);
        bytes = data;
        p.missing[static_cast<std::size_t>(abs)] = 1;
      }
      if (metaOk && std::fwrite(bytes, 1, count, meta.get()) != count) metaOk = false;
    };
    while (metaOk && in.Next(chunk)) {
      std::string_view text = Content(chunk);
      if (StartsWith(text, " stop_7+")) break;
      unsigned ln = 0;
      bool repaired = false;
      std::string mended;
      if (!CheckCodeLine(text, &ln)) {
        mended.assign(text);
        if (!RepairLine(mended, false) || !CheckCodeLine(mended, &ln)) continue;
        text = mended;
        repaired = true;
      }
      if (static_cast<long>(ln) >= n || static_cast<long>(ln) <= last) continue;
      for (long gap = last + 1; gap < static_cast<long>(ln); ++gap) putLine(gap, nullptr);
      unsigned char decoded[kDataBytes];
      DecodeCodeLine(text, decoded);
      putLine(static_cast<long>(ln), decoded);
      if (repaired) ++rebuilt;
      last = static_cast<long>(ln);
    }
    for (long gap = last + 1; gap < n; ++gap) putLine(gap, nullptr);
  }
  p.ts = haveTs ? ts : 0;

  if (!CloseWritten(meta, metaOk)) {
    os::Remove(metaPath);
    r_.Alert("Writing the decoded data failed. Stopped.");
    r_.Line("Nothing was deleted.");
    return kWriteError;
  }
  const long missing = p.MissingCount();
  if (missing == 0) {
    if (os::FileSize(metaPath).value_or(-1) != p.geo.size) {
      os::Remove(metaPath);
      r_.Alert("The decoded data has the wrong length. Stopped.");
      return kWriteError;
    }
    // No index waits for this metafile: if it cannot become the decoded
    // file, it goes, and a later call starts again from the parts.
    if (!Deliver(metaPath, p.longName, p, "Decoding", false)) {
      os::Remove(metaPath);
      r_.Line("Nothing was deleted.");
      return kWriteError;
    }
    if (o_.kill) {
      r_.Line();
      for (const std::string& u : used) os::Remove(u);
      DeleteAfterSuccess(folder, base, 0);
    }
    return kOk;
  }

  if (!SavePending(p, base)) {
    // A metafile without its index could never be completed.
    os::Remove(metaPath);
    if (auto idx = os::FindFile("", base + ".7ix")) os::Remove(*idx);
    r_.Line("Nothing was deleted.");
    return kWriteError;
  }
  r_.Line(Fmt("'%s' could not be decoded completely.", p.longName.c_str()));
  r_.Line(Fmt("%s missing or damaged, %s mended. Error report '%s.err' written.",
              Plural(missing, "line", "lines").c_str(), Plural(rebuilt, "line", "lines").c_str(), base.c_str()));
  if (missing > p.geo.size / 620) {
    r_.Line();
    r_.Line("WARNING: more than a tenth of the lines are missing or damaged. Check that the");
    r_.Line("link and the terminal program pass 7PLUS files unchanged (8 bits, no character");
    r_.Line("conversion), and whether parts were lost on the way or damaged at the source.");
  }
  if (o_.kill) {
    r_.Line();
    for (const std::string& u : used) os::Remove(u);
    r_.Line("Removed the part files; the metafile holds everything that arrived.");
  }
  if (auto cor = os::FindFile(folder, base + ".cor")) {
    r_.Section("Correcting");
    Pending again;
    if (!ReadIndex(OutputPath("", base + ".7ix"), again)) {
      r_.Alert("The index just written cannot be read back. Stopped.");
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
    r_.Alert(Fmt("'%s.7ix' cannot be opened. Stopped.", base.c_str()));
    return kNotFound;
  }
  Pending p;
  if (!ReadIndex(*indexPath, p) || os::FileSize(*metaPath).value_or(-1) != p.geo.size) {
    r_.Alert(Fmt("The index '%s' or its metafile is not valid. Stopped.", indexPath->c_str()));
    return kBadReport;
  }
  r_.Section("Correcting");
  bool foundAny = false;
  {
    FilePtr meta(os::Open(*metaPath, "r+b"));
    if (!meta) {
      r_.Alert(Fmt("'%s' cannot be written. Stopped.", metaPath->c_str()));
      return kWriteError;
    }
    // Lines are marked as present as they are written; if a write fails,
    // this state is dropped and the index keeps listing them as missing.
    bool written = true;
    std::string chunk;
    for (int part = 1; written && part <= p.geo.parts; ++part) {
      long n = p.geo.LinesIn(part);
      long firstAbs = p.geo.Absolute(part, 0);
      if (std::none_of(p.missing.begin() + firstAbs, p.missing.begin() + firstAbs + n,
                       [](unsigned char m) { return m != 0; }))
        continue;
      std::optional<std::string> path;
      if (p.geo.parts == 1) path = os::FindFile(folder, base + ".7pl");
      if (!path) path = os::FindFile(folder, base + Fmt(".p%02x", part));
      if (!path) continue;
      FilePtr f(os::Open(*path, "rb"));
      if (!f) continue;
      LineReader in(f.get());
      Header h;
      HeaderStatus hs = ReadHeader(in, h);
      if (hs != HeaderStatus::Ok) {
        r_.Line(Fmt("The header line of '%s' is damaged; no more parts are read.", path->c_str()));
        break;
      }
      if (!EqualIgnoringCase(h.name83, p.name83) || h.size != p.geo.size || h.lpp != p.geo.lpp ||
          h.part != part) {
        r_.Line(Fmt("'%s' belongs to another file and is skipped.", path->c_str()));
        continue;
      }
      // The stop line comes last; look at its timestamp before using a
      // line. A part of another file is left in place, and nothing of it
      // reaches the metafile.
      std::uint32_t ts = 0;
      if (ReadStopTimestamp(in, ts) && ts && p.ts && ts != p.ts && !o_.force) {
        r_.Alert(Fmt("'%s' belongs to another file: it carries another timestamp than the metafile. Stopped.",
                     path->c_str()));
        r_.Line("It was left in place. Use -f to apply it anyway, at the risk of spoiling the metafile.");
        return kTimestampDiffers;
      }
      in.Restart();
      ReadHeader(in, h);
      while (in.Next(chunk)) {
        std::string_view text = Content(chunk);
        if (StartsWith(text, " stop_7+")) break;
        unsigned ln = 0;
        std::string mended;
        if (!CheckCodeLine(text, &ln)) {
          mended.assign(text);
          if (!RepairLine(mended, false) || !CheckCodeLine(mended, &ln)) continue;
          text = mended;
        }
        if (static_cast<long>(ln) >= n) continue;
        long abs = firstAbs + static_cast<long>(ln);
        if (!p.missing[static_cast<std::size_t>(abs)]) continue;
        unsigned char decoded[kDataBytes];
        DecodeCodeLine(text, decoded);
        written = WriteLineAt(meta.get(), abs, decoded, p.geo.BytesOf(abs));
        if (!written) break;
        p.missing[static_cast<std::size_t>(abs)] = 0;
      }
      if (!written) break;
      foundAny = true;
      r_.Line(Fmt("Used '%s'; %s still missing.", path->c_str(), Plural(p.MissingCount(), "line", "lines").c_str()));
    }
    if (!CloseWritten(meta, written)) {
      r_.Alert(Fmt("Writing the metafile '%s' failed. Stopped.", metaPath->c_str()));
      r_.Line("The index still lists the lines as missing; nothing was deleted.");
      return kWriteError;
    }
  }
  if (p.MissingCount() == 0) return FinishCorrection(p, *metaPath, folder, base);

  auto cor = os::FindFile(folder, base + ".cor");
  if (!foundAny && !cor) r_.Line("None of the parts still needed is here.");
  if (!SavePending(p, base)) {
    r_.Line("Nothing was deleted.");
    return kWriteError;
  }
  if (o_.kill) {
    Folder dir(folder);
    dir.Delete(base + ".7pl");
    dir.DeleteNumbered(base, 'p', p.geo.parts, false);
    r_.Line();
    r_.Line("Removed the part files of this file.");
  }
  if (cor) return RunCorrections(p, *metaPath, folder, base, *cor);
  r_.Line();
  r_.Line(Fmt("'%s' is still not complete: %s missing.", p.longName.c_str(),
              Plural(p.MissingCount(), "line", "lines").c_str()));
  return kReportWritten;
}

// ---------------------------------------------------------------------------
// Applying correction files.

int Engine::ApplyCorrection(const std::string& corArg) {
  std::string folder = os::FolderOf(corArg), name = os::NameOf(corArg);
  std::string base = Lower(name.substr(0, name.rfind('.')));
  auto indexPath = os::FindFile("", base + ".7ix");
  auto metaPath = indexPath ? os::FindFile("", base + ".7mf") : std::nullopt;
  if (!indexPath || !metaPath) {
    r_.Alert(Fmt("No decode of '%s' is waiting: '%s.7ix' cannot be opened. Stopped.", base.c_str(), base.c_str()));
    return kNotFound;
  }
  Pending p;
  if (!ReadIndex(*indexPath, p) || os::FileSize(*metaPath).value_or(-1) != p.geo.size) {
    r_.Alert(Fmt("The index '%s' or its metafile is not valid. Stopped.", indexPath->c_str()));
    return kBadReport;
  }
  auto cor = os::FindFile(folder, name);
  if (!cor) {
    r_.Alert(Fmt("'%s' cannot be opened. Stopped.", corArg.c_str()));
    return kNotFound;
  }
  r_.Section("Correcting");
  return RunCorrections(p, *metaPath, folder, base, *cor);
}

int Engine::RunCorrections(Pending& p, const std::string& metaPath, const std::string& folder,
                           const std::string& base, const std::string& firstCor) {
  FilePtr meta(os::Open(metaPath, "r+b"));
  if (!meta) {
    r_.Alert(Fmt("'%s' cannot be written. Stopped.", metaPath.c_str()));
    return kWriteError;
  }
  // The given file first, then base.c01, base.c02, ...
  std::vector<std::string> names{os::NameOf(firstCor)};
  for (int n = 1; n <= 255; ++n) names.push_back(base + Fmt(".c%02x", n));
  int gap = 0;
  std::string chunk;
  bool written = true;  // as in ContinuePending
  for (std::size_t i = 0; written && i < names.size() && p.MissingCount() > 0; ++i) {
    std::optional<std::string> path = i == 0 ? std::optional<std::string>(firstCor) : os::FindFile(folder, names[i]);
    if (i > 0 && os::NameOf(firstCor) == os::NameOf(path.value_or(std::string()))) continue;
    if (!path) {
      if (++gap > 10) break;
      continue;
    }
    gap = 0;
    FilePtr f(os::Open(*path, "rb"));
    if (!f) continue;
    TextCheck tc = CheckTextCrc(f.get(), "7PLUS corr", " P00:\n");
    if (tc == TextCheck::NoStart) {
      r_.Alert(Fmt("'%s' is no correction file. Stopped.", path->c_str()));
      return kBadReport;
    }
    if (tc == TextCheck::NoCrc && !o_.force) {
      r_.Line();
      r_.Line(Fmt("'%s' carries no CRC line; it may be damaged or very old.", path->c_str()));
      r_.Alert("Use -f to apply it anyway, at the risk of spoiling the metafile. Stopped.");
      return kBadReport;
    }
    if (tc == TextCheck::Bad) {
      r_.Alert(Fmt("'%s' is damaged (its CRC does not match) and is not used.", path->c_str()));
      continue;
    }
    std::fseek(f.get(), 0, SEEK_SET);
    LineReader in(f.get());
    bool found = false;
    while (in.Next(chunk))
      if (StartsWith(chunk, "7PLUS correction:")) {
        found = true;
        break;
      }
    std::string_view head = found ? Content(chunk) : std::string_view();
    auto w = Words(head.substr(std::min<std::size_t>(head.size(), 17)));
    long size = 0, lpp = 0, ts = 0;
    bool same = found && w.size() >= 3 && ParseNumber(w[1], 10, size, 7) && ParseNumber(w[2], 16, lpp, 3) &&
                EqualIgnoringCase(std::string(w[0]), p.name83) && (size == 0 || size == p.geo.size) &&
                lpp == p.geo.lpp;
    if (!same) {
      r_.Alert(Fmt("'%s' and the metafile '%s' belong to different files;", path->c_str(), metaPath.c_str()));
      r_.Line("the correction file is not used.");
      continue;
    }
    if (w.size() >= 4 && w[3].size() > 2 && w[3].front() == '[' && w[3].back() == ']')
      ParseNumber(w[3].substr(1, w[3].size() - 2), 16, ts, 8);
    if (ts && p.ts && static_cast<std::uint32_t>(ts) != p.ts && !o_.force) {
      r_.Alert(Fmt("'%s' was made from a file with another timestamp than the metafile's.", path->c_str()));
      r_.Line("Use -f to apply it anyway, at the risk of spoiling the metafile. Stopped.");
      return kTimestampDiffers;
    }
    long part = 0;
    while (in.Next(chunk)) {
      std::string_view t = Content(chunk);
      long v;
      if (t.size() >= 4 && StartsWith(t, " P") && t.back() == ':') {
        if (!ParseNumber(t.substr(2, t.size() - 3), 16, v, 2)) continue;
        if (v == 0) break;
        part = v;
        continue;
      }
      if (!(t.size() >= 4 && StartsWith(t, " L") && t.back() == ':')) continue;
      if (!ParseNumber(t.substr(2, t.size() - 3), 16, v, 3) || !in.Next(chunk)) continue;
      std::string code(Content(chunk));
      unsigned ln = 0;
      if (!CheckCodeLine(code, &ln) && !(RepairLine(code, false) && CheckCodeLine(code, &ln))) continue;
      if (static_cast<long>(ln) != v || part < 1 || part > p.geo.parts || v >= p.geo.LinesIn(static_cast<int>(part)))
        continue;
      long abs = p.geo.Absolute(static_cast<int>(part), v);
      if (!p.missing[static_cast<std::size_t>(abs)]) continue;
      unsigned char decoded[kDataBytes];
      DecodeCodeLine(code, decoded);
      written = WriteLineAt(meta.get(), abs, decoded, p.geo.BytesOf(abs));
      if (!written) break;
      p.missing[static_cast<std::size_t>(abs)] = 0;
    }
    if (!written) break;
    r_.Line(Fmt("Applied '%s'; %s still missing.", os::NameOf(*path).c_str(),
                Plural(p.MissingCount(), "line", "lines").c_str()));
  }
  if (!CloseWritten(meta, written)) {
    r_.Alert(Fmt("Writing the metafile '%s' failed. Stopped.", metaPath.c_str()));
    r_.Line("The index still lists the lines as missing; nothing was deleted.");
    return kWriteError;
  }
  if (p.MissingCount() == 0) return FinishCorrection(p, metaPath, folder, base);
  if (!SavePending(p, base)) {
    r_.Line("Nothing was deleted.");
    return kWriteError;
  }
  if (o_.kill) {
    Folder dir(folder);
    dir.Delete(base + ".cor");
    dir.DeleteNumbered(base, 'c', 255, !o_.killAll);
    r_.Line();
    r_.Line("Removed the correction files.");
  }
  r_.Line();
  r_.Line(Fmt("Correction of '%s' did not complete: %s still missing.", p.longName.c_str(),
              Plural(p.MissingCount(), "line", "lines").c_str()));
  return kCorrectionIncomplete;
}

int Engine::FinishCorrection(Pending& p, const std::string& metaPath, const std::string& folder,
                             const std::string& base) {
  // The index is not rewritten here: should the metafile not become the
  // decoded file, it stays with an index that still lists the lines as
  // missing, and the sources stay too.
  if (!Deliver(metaPath, Target(p.longName, p, base), p, "Correction", true)) {
    r_.Line("The metafile and everything used for it were kept.");
    return kWriteError;
  }
  if (auto idx = os::FindFile("", base + ".7ix")) os::Remove(*idx);
  if (o_.kill) {
    r_.Line();
    DeleteAfterSuccess(folder, base, p.geo.parts);
  }
  return kOk;
}

// ---------------------------------------------------------------------------
// Making correction files from an error report.

struct ReportRequest {
  std::string name83;
  long lpp = 0;
  std::string longName;
  bool haveLongName = false;
  long size = 0;  // 0 when the report gives none
  std::uint32_t ts = 0;
  std::vector<std::pair<long, std::vector<long>>> sections;
};

// Reads the error report's request. Lines are read whole (up to 1 KB), so
// a long name in the report line is read in full.
bool ReadRequest(std::FILE* f, ReportRequest& q) {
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
  std::string_view s = Content(chunk).substr(19);
  auto skip = [&] {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  };
  auto word = [&] {
    skip();
    std::size_t e = s.find(' ');
    std::string_view w = s.substr(0, e);
    s.remove_prefix(w.size());
    return w;
  };
  q.name83 = std::string(word());
  if (!Valid83Word(q.name83) || !ParseNumber(word(), 16, q.lpp, 3)) return false;
  skip();
  if (!s.empty() && s.front() == '/') {
    std::size_t end = s.find('/', 1);
    if (end == std::string_view::npos) return false;
    q.longName = std::string(s.substr(1, end - 1));
    q.haveLongName = true;
    s.remove_prefix(end + 1);
  }
  std::string_view sizeWord = word();
  if (!sizeWord.empty() && !ParseNumber(sizeWord, 10, q.size, 7)) return false;

  bool expectPart = true, listDone = false;
  std::size_t entries = 0;
  while (in.Next(chunk)) {
    for (std::string_view w : Words(Content(chunk))) {
      if (w.front() == '[') {
        long v = 0;
        if (w.size() > 2 && w.back() == ']' && ParseNumber(w.substr(1, w.size() - 2), 16, v, 8))
          q.ts = static_cast<std::uint32_t>(v);
        return true;
      }
      if (listDone) continue;
      long v;
      if (!ParseNumber(w, 16, v, 3)) {
        listDone = true;
        continue;
      }
      if (expectPart) {
        if (v == 0) {
          listDone = true;
          continue;
        }
        if (q.sections.size() >= 2 * kMaxParts) return false;
        q.sections.emplace_back(v, std::vector<long>());
        expectPart = false;
      } else if (v == 0xFFF) {
        expectPart = true;
      } else {
        if (++entries > static_cast<std::size_t>(kMaxParts) * kMaxLinesPerPart) return false;
        q.sections.back().second.push_back(v);
      }
    }
  }
  return true;
}

int Engine::MakeCorrection(const std::string& errArg, const std::string& originalArg) {
  auto errPath = os::FindFile(os::FolderOf(errArg), os::NameOf(errArg));
  FilePtr f(errPath ? os::Open(*errPath, "rb") : nullptr);
  if (!f) {
    r_.Alert(Fmt("'%s' cannot be opened. Stopped.", errArg.c_str()));
    return kNotFound;
  }
  switch (CheckTextCrc(f.get(), "7PLUS error", "00\n")) {
    case TextCheck::NoStart:
      r_.Line();
      r_.Alert(Fmt("'%s' is not an error report: its '7PLUS error' line is missing. Stopped.", errArg.c_str()));
      return kBadReport;
    case TextCheck::Bad:
      r_.Alert(Fmt("'%s' is damaged: its CRC does not match. Stopped.", errArg.c_str()));
      return kBadReport;
    case TextCheck::NoCrc:
      r_.Line();
      r_.Line(Fmt("'%s' carries no CRC line; it may be damaged or very old. Using it anyway.", errArg.c_str()));
      break;
    case TextCheck::Ok:
      break;
  }
  ReportRequest q;
  if (!ReadRequest(f.get(), q) || q.lpp < 1 || q.lpp > kMaxLinesPerPart) {
    r_.Alert(Fmt("'%s' cannot be read as an error report. Stopped.", errArg.c_str()));
    return kBadReport;
  }
  f.reset();
  std::string origName = q.haveLongName ? q.longName : Lower(q.name83);
  if (!IsDecodedFileName(origName)) {
    r_.Alert("The error report names no plain file name. Stopped.");
    return kBadReport;
  }
  std::optional<std::string> origPath;
  if (originalArg.empty()) origPath = os::FindFile("", origName);
  else if (os::IsSeparator(originalArg.back())) origPath = os::FindFile(originalArg, origName);
  else origPath = os::FindFile(os::FolderOf(originalArg), os::NameOf(originalArg));
  if (!origPath) {
    r_.Alert(Fmt("The original '%s' does not exist. Stopped.", origName.c_str()));
    return kNotFound;
  }
  std::int64_t size = os::FileSize(*origPath).value_or(0);
  if (q.size && q.size != size) {
    r_.Alert("The original's size is not the one in the error report. Stopped.");
    return kSizeDiffers;
  }
  Geometry geo;
  long total = static_cast<long>((size + kDataBytes - 1) / kDataBytes);
  long parts = (total + q.lpp - 1) / q.lpp;
  bool inRange = size > 0 && geo.Set(size, static_cast<int>(q.lpp), static_cast<int>(std::min<long>(parts, 999)));
  for (const auto& [part, lines] : q.sections) {
    if (!inRange) break;
    if (part < 1 || part > geo.parts) inRange = false;
    for (long l : lines)
      if (l >= geo.LinesIn(static_cast<int>(part))) inRange = false;
  }
  if (!inRange) {
    r_.Alert("The error report asks for lines beyond the end of the original. Stopped.");
    return kBadReport;
  }
  FilePtr orig(os::Open(*origPath, "rb"));
  if (!orig) {
    r_.Alert(Fmt("The original '%s' cannot be read. Stopped.", origName.c_str()));
    return kNotFound;
  }
  r_.Section("Making a correction file");

  const std::uint32_t ts = os::DosTime(*origPath);
  const std::string nameUp = Upper(q.name83);
  // The correction files are named after the original's 8.3 base name, made
  // safe as a received name with one dot (base.cor, base.c01, ...).
  std::string base = Lower(Base83Of(q.name83));
  std::replace(base.begin(), base.end(), '.', '_');
  base = SafeFileName(base);
  const std::string head1 = " go_text. " + Base83Of(nameUp) + ".COR";
  std::string head2 = "7PLUS correction: " + nameUp + Fmt(" %lld %03lX", static_cast<long long>(size), q.lpp);
  if (ts) head2 += Fmt(" [%X]", ts);
  const std::uint64_t limit = CorrectionLimit(o_);

  int fileNo = 0;
  FilePtr out;
  std::optional<TextWriter> w;
  std::uint16_t crc = 0;
  bool ok = true;  // every file ended so far was written completely
  std::string lastName;
  std::vector<std::string> made;  // the correction files begun
  auto covered = [&](const std::string& s) {
    w->Line(s);
    crc = TextCrcLine(crc, s);
  };
  auto startFile = [&]() {
    // Receivers look for base.cor and base.c01 to base.cff only.
    if (fileNo > 255) return false;
    lastName = fileNo == 0 ? base + ".cor" : base + Fmt(".c%02x", fileNo);
    std::string path = OutputPath("", lastName);
    out.reset(os::Open(path, "wb"));
    if (!out) return false;
    made.push_back(path);
    w.emplace(out.get(), o_.LineEnd());
    crc = 0;
    w->Line(head1);
    covered(head2);
    return true;
  };
  auto endFile = [&]() {
    covered(" P00:");
    w->Line(Fmt("CRC %04X", crc));
    w->Line(" stop_text.");
    ok = CloseWritten(out, w->Ok()) && ok;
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
  for (std::size_t sec = 0; going && sec < q.sections.size(); ++sec) {
    const auto& [part, lines] = q.sections[sec];
    if (w->Count() > limit && !nextFile()) {
      going = false;
      break;
    }
    covered(Fmt(firstSection ? " P%02lx:" : " P%02lX:", part));
    firstSection = false;
    for (long l : lines) {
      if (w->Count() > limit) {
        if (!nextFile()) {
          going = false;
          break;
        }
        covered(Fmt(" P%02lX:", part));
      }
      covered(Fmt(" L%03lX:", l));
      long abs = geo.Absolute(static_cast<int>(part), l);
      std::memset(data, 0, sizeof data);
      if (std::fseek(orig.get(), abs * kDataBytes, SEEK_SET) != 0) {
        readOk = going = false;
        break;
      }
      std::size_t got = std::fread(data, 1, kDataBytes, orig.get());
      (void)got;  // the end of the file is padded with zero bytes
      EncodeCodeLine(data, static_cast<unsigned>(l), line);
      covered(std::string(line, kLineChars));
      if (!w->Ok()) {
        going = false;
        break;
      }
    }
  }
  if (going) endFile();
  if (!going || !ok) {
    // The files of one correction go out together: if one of them cannot
    // be written completely, none is kept.
    out.reset();
    for (const std::string& m : made) os::Remove(m);
    r_.Alert(!readOk        ? Fmt("The original '%s' cannot be read. Stopped.", origName.c_str())
             : fileNo > 255 ? std::string("The correction would need more than 256 files. Stopped.")
                            : Fmt("Writing '%s' failed. Stopped.", lastName.c_str()));
    r_.Line("No correction file was kept.");
    return readOk ? kWriteError : kNotFound;
  }
  r_.Line();
  if (fileNo == 0)
    r_.Line(Fmt("Wrote the correction file '%s'.", lastName.c_str()));
  else
    r_.Line(Fmt("Wrote the correction files '%s.cor' to '%s'.", base.c_str(), lastName.c_str()));
  if (q.ts && q.ts != ts)
    r_.Alert("Warning: the original's timestamp is not the one in the error report; the receiver will refuse it.");
  return kOk;
}

// Writes the error report again from the index of a waiting decode.
int Engine::RebuildReport(const std::string& indexArg) {
  std::string name = os::NameOf(indexArg);
  std::string base = name.substr(0, name.rfind('.'));
  auto path = os::FindFile(os::FolderOf(indexArg), name);
  Pending p;
  if (!path) {
    r_.Alert(Fmt("'%s' cannot be opened. Stopped.", indexArg.c_str()));
    return kNotFound;
  }
  if (!ReadIndex(*path, p)) {
    r_.Alert(Fmt("'%s' is not a valid index. Stopped.", indexArg.c_str()));
    return kBadReport;
  }
  if (!WriteErrorReport(OutputPath("", base + ".err"), p, o_.LineEnd())) {
    r_.Alert("The error report cannot be written. Stopped.");
    return kWriteError;
  }
  r_.Line(Fmt("Wrote the error report '%s.err' again.", base.c_str()));
  return kOk;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& cmdline) {
  std::vector<std::string> words;
  std::size_t i = 0, n = cmdline.size();
  while (i < n) {
    if (cmdline[i] == ' ') {
      ++i;
      continue;
    }
    std::string w;
    if (cmdline[i] == '"') {
      std::size_t close = cmdline.find('"', i + 1);
      if (close == std::string::npos) close = n;
      w = cmdline.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      std::size_t e = cmdline.find(' ', i);
      if (e == std::string::npos) e = n;
      w = cmdline.substr(i, e - i);
      i = e;
    }
    if (!w.empty()) words.push_back(std::move(w));
  }
  return words;
}

int Run(const std::vector<std::string>& words) {
  Engine e(ParseOptions(words));
  return e.Run();
}

}  // namespace sevenplus

extern "C" SEVENPLUS_API int SEVENPLUS_CALL Do_7plus(char* cmdline) {
  if (!cmdline) return sevenplus::Run({});
  try {
    return sevenplus::Run(sevenplus::SplitCommandLine(cmdline));
  } catch (...) {
    return 21;  // not enough memory (or another failure that must not escape)
  }
}
