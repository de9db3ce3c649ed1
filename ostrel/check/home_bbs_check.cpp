// BBS.TXT, checked with the runs' own reader: an entry that is no BBS's
// whole callsign matches no BBS and puts stations on the wrong side of the
// daily part quota and the size limit.
#include <cctype>

#include "common/text_util.h"
#include "ostrel/check/check_steps.h"
#include "platform/text_file.h"

namespace {

// A BBS address begins with the BBS's callsign ("N0BBS.#NE.USA"): letters
// and digits with a digit among them, ending in a letter.
bool BeginsWithCallsign(const std::string& entry) {
  const std::string call = entry.substr(0, entry.find('.'));
  if (call.size() < 3 || !std::isalpha(static_cast<unsigned char>(call.back()))) return false;
  bool digit = false;
  for (char c : call) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    digit = digit || std::isdigit(static_cast<unsigned char>(c));
  }
  return digit;
}

}  // namespace

void CheckHomeBbsList(Platform& station, CheckReport& report, const HostEnvironment& env) {
  const std::string path = env.serverFolder + "\\BBS.TXT";
  std::vector<std::string> list = ReadLocalBbsList(station, env.serverFolder);
  const bool fromFile = station.Exists(path);
  if (list.empty()) {
    // As a run: with no list, PERSONAL.TXT's $BBS stands in.
    ReadOwnCall(station, env.hostRoot, &list);
    if (list.empty()) {
      report.Note("No home BBS is set (" + path + " and the $BBS line of PERSONAL.TXT are missing): "
                  "every station gets binary files under the daily part quota and the size limit.");
      return;
    }
  }
  const std::string source = fromFile ? path : env.hostRoot + "\\PERSONAL.TXT ($BBS)";
  int problems = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& entry = list[i];
    const std::string where = fromFile ? Format("%s line %d", path.c_str(), static_cast<int>(i + 1)) : source;
    if (BeginsWithCallsign(entry)) continue;
    ++problems;
    // The runs take a BBS as home when it is the entry or an address below
    // it: an entry that is no whole callsign matches none.
    report.Problem(where + " (\"" + entry + "\") can never match a BBS" +
                       (entry.empty() ? ": it is empty."
                                      : ": a BBS address begins with the BBS's whole callsign."),
                   "Stations at the BBS you meant get binary files under the daily part quota and "
                   "the size limit, like any distant station.",
                   "Write one BBS callsign a line (as N0BBS), without blanks.");
  }
  if (fromFile) {
    TextFile file;
    std::string line;
    std::size_t lines = 0;
    if (file.Open(station, path, FileMode::Read))
      while (file.ReadLine(line)) ++lines;
    if (lines > kMaxLocalBbs) {
      ++problems;
      report.Problem(Format("%s holds %d lines; only the first %d are read.", path.c_str(), static_cast<int>(lines),
                            static_cast<int>(kMaxLocalBbs)),
                     "The BBSs after line 12 don't count as home.",
                     "Keep the 12 BBSs that matter.");
    }
  }
  if (problems == 0) {
    std::string names;
    for (const std::string& entry : list) names += (names.empty() ? "" : ", ") + entry;
    report.Fine("Home BBSs (from " + source + "): " + names + ".");
  }
}
