// The error report (base.err): written for a waiting decode to ask the
// sender for the lines still missing, and read by the sender's engine to
// answer it with correction files.
#include <algorithm>

#include "engine_internal.h"
#include "names.h"

namespace sevenplus {
namespace {

// The error report lists the missing lines part by part, 18 to a line.
[[nodiscard]] bool WriteErrorReportTo(std::FILE* f, const Pending& pending, const std::string& lineEnd) {
  CrcTextWriter out(f, lineEnd);
  const Geometry& geometry = pending.geometry;
  const std::string nameUp = Upper(pending.name83);
  out.Line(" go_text. " + Base83Of(nameUp) + ".ERR");
  std::string request = "7PLUS error report: " + nameUp + Fmt(" %03X", geometry.linesPerPart);
  if (pending.longName != Lower(pending.name83)) request += " /" + pending.longName + "/";
  request += Fmt(" %lld", static_cast<long long>(geometry.size));
  out.Covered(request);
  for (int part = 1; part <= geometry.parts; ++part) {
    if (!pending.MissesLinesIn(part)) continue;
    const long lines = geometry.LinesIn(part);
    const auto first = pending.missing.begin() + geometry.Absolute(part, 0);
    out.Covered(Fmt("%02X", part));
    std::string row;
    int listed = 0;
    for (long line = 0; line < lines; ++line) {
      if (!first[line]) continue;
      row += Fmt("%03lX", line);
      if (++listed % 18 == 0) {
        out.Covered(row);
        row.clear();
      } else {
        row += ' ';
      }
    }
    out.Covered(row + "FFF");
  }
  out.Covered(Fmt("[%X]", pending.timestamp));
  out.Covered("00");
  out.End();
  return out.Ok();
}

// The request line after "7PLUS error report:":
// "NAME.EXT linesPerPart [/long name/] [size]".
[[nodiscard]] bool ReadRequestHead(std::string_view rest, ReportRequest& request) {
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
  return sizeWord.empty() || ParseNumber(sizeWord, 10, request.size, 7);
}

// Then per part: its number, the missing lines, FFF; 00 ends the list
// and [timestamp] the request.
[[nodiscard]] bool ReadRequestList(LineReader& in, ReportRequest& request) {
  bool expectPart = true, listDone = false;
  std::size_t entries = 0;
  std::string chunk;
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

bool WriteErrorReport(const std::string& path, const Pending& pending, const std::string& lineEnd) {
  return ReplaceWhole(path, [&](std::FILE* f) { return WriteErrorReportTo(f, pending, lineEnd); });
}

// Lines are read whole (up to 1 KB), so a long name in the request line is
// read in full.
bool ReadRequest(std::FILE* f, ReportRequest& request) {
  std::fseek(f, 0, SEEK_SET);
  LineReader in(f, 1024);
  std::string chunk;
  if (!in.NextStartingWith(chunk, "7PLUS ") || !StartsWith(chunk, "7PLUS error report:")) return false;
  return ReadRequestHead(Content(chunk).substr(19), request) && ReadRequestList(in, request);
}

}  // namespace sevenplus
