#include "tamsel/do_bulletin.h"

#include "common/complete_file.h"
#include "common/embedded_file.h"
#include "common/extract_folder.h"
#include "common/message_id.h"
#include "common/run_start.h"
#include "common/station_lock.h"
#include "common/text_util.h"
#include "sevenplus/file_name_rule.h"

namespace {

const char kTextMarker[] = " go_text. ";
const char kSevenPlusMarker[] = " go_7+. ";
const char* const kAutoServers[] = {"AUTO7P @", "AUTO7P@", "7PSERV @", "7PSERV@"};

enum class Marker { None, TextFile, SevenPlusPart };

struct ScanResult {
  Marker marker = Marker::None;
  int linesBefore = 0;      // lines read before the marker line
  std::string markerText;   // the marker line, lower case
};

// The host root, the server folder, the three flags, the user's folders,
// the station's callsign and the host's human mode, in the host's order.
bool FindHostRootAndStation(TamselRun& run) {
  HostEnvironment& env = run.env;
  if (!DeriveHostRoot(run.BulletinPath(), env.hostRoot)) {
    run.problem = "the bulletin path " + run.BulletinPath() +
                  " lies in no Kestrum folder, so there is nowhere to put answers";
    return false;
  }
  env.serverFolder = env.hostRoot + "\\servers\\bulls";
  run.flags = ReadTamselFlags(run.Os(), env.serverFolder);
  env.userSuffix = ReadUserSuffix(run.Os(), env.hostRoot);
  env.ownCall = ReadOwnCall(run.Os(), env.hostRoot, nullptr);
  ReadHumanMode(run.Os(), env);
  return true;
}

void LogStart(TamselRun& run, const StationLock& lock, const std::vector<std::string>& startLines) {
  std::string words;
  for (const std::string& word : run.commandWords) words += word + " ";
  const auto yes = [](bool flag) { return flag ? "True" : "False"; };
  TamselLog(run, "\nCommand Line -\n" + words +
                     Format("\nFound dirs as : Kestrum - %s\nMy dir as - %s\n", run.env.hostRoot.c_str(),
                            run.env.serverFolder.c_str()) +
                     Format("\nDebug = %s, Keep 7+ = %s, Overwrite = %s\n", yes(run.flags.debug),
                            yes(run.flags.keepBulletin), yes(run.flags.overwriteDecoded)) +
                     Format("Users (sysop) callsign as %s\n", run.env.ownCall.c_str()) +
                     Format("Human Mode = %s\n", run.env.humanModeValue.c_str()) + lock.Report());
  for (const std::string& line : startLines) TamselLog(run, line);
}


// Looks through the body for the first marker line; notes an automatic
// 7PLUS server on the way.
ScanResult ScanBody(TamselRun& run, TextFile& bulletin) {
  ScanResult result;
  const int headerLines = run.env.humanMode ? 7 : 5;
  std::string line;
  for (int i = 1; i < headerLines; ++i) bulletin.ReadLine(line);
  result.linesBefore = headerLines;
  bool autoServerFound = false;
  while (bulletin.ReadLine(line)) {
    if (line != "\n") {
      if (!autoServerFound) {
        const std::string upper = UpperAscii(line);
        for (const char* server : kAutoServers) {
          if (upper.find(server) == std::string::npos) continue;
          autoServerFound = true;
          run.header.from = std::string(server).substr(0, 6);
          TamselLog(run, Format("Found Auto7+ callsign as %s\n", run.header.from.c_str()));
          break;
        }
      }
      const std::string lower = LowerAscii(line);
      const Marker marker = lower.find(kTextMarker) != std::string::npos        ? Marker::TextFile
                            : lower.find(kSevenPlusMarker) != std::string::npos ? Marker::SevenPlusPart
                                                                               : Marker::None;
      if (marker != Marker::None) {
        result.marker = marker;
        result.markerText = lower;
        return result;
      }
    }
    ++result.linesBefore;
  }
  return result;
}

// The name a part's stop line gives, between its first "(" and the next
// ")" or "/". False for a part without a stop line, or one that names no file.
bool StopLineName(TamselRun& run, TextFile& bulletin, std::string& name, std::string& line) {
  while (bulletin.ReadLine(line)) {
    if (line.find(" stop_7+.") == std::string::npos) continue;
    const std::size_t open = line.find('(');
    const std::size_t close = open == std::string::npos ? open : line.find_first_of(")/", open + 1);
    if (close == std::string::npos) {
      TamselLog(run, "Found a BAD 7+ message: its stop line names no file\n");
      return false;
    }
    name = line.substr(open + 1, close - open - 1);
    return true;
  }
  TamselLog(run, "Found a BAD 7+ message NO STOP \n");
  return false;
}

// Copies the carried file into 7extract with the "Sender" trailer.
bool Extract(TamselRun& run, TextFile& bulletin, int linesBefore) {
  const std::string target = run.env.extractFolder + "\\" + run.sevenPlusName;
  const std::string trailer = Format("\n\nSender - %s\n", run.header.from.c_str());
  switch (ExtractEmbeddedFile(run, bulletin, run.BulletinPath(), linesBefore + 1, target, trailer)) {
    case ExtractOutcome::Extracted:
      return true;
    case ExtractOutcome::IsTheMessage:
      TamselLog(run, "The bulletin is itself " + target + ": nothing extracted\n");
      break;
    case ExtractOutcome::NotCreated:
      TamselLog(run, "Couldn't create " + target + ": nothing extracted\n");
      break;
    case ExtractOutcome::ReadFailed:
      TamselLog(run, "The bulletin couldn't be read to its end: nothing extracted\n");
      break;
    case ExtractOutcome::NotWritten:
      TamselLog(run, "Couldn't write " + target + " completely: nothing extracted\n");
      break;
  }
  return false;
}

// A part of another file than the one whose parts wait under its name in
// 7extract: the bulletin stays where it is and the operator is told. True
// when the part is such a one.
bool ForeignToWaitingParts(TamselRun& run, const std::string& name, const std::string& markerLine,
                           const std::string& stopLine) {
  ForeignPartNotice notice;
  notice.noteHead = Format("N\n%s\nSYSTEM\n\nTamsel Report\n", run.env.ownCall.c_str());
  notice.noteFooter = TamselFooterBlock();
  notice.sender = run.header.from + (run.header.fromBbs.empty() ? "" : "@" + run.header.fromBbs);
  notice.messagePath = run.BulletinPath();
  notice.log = [&run](const std::string& line) { TamselLog(run, line); };
  return KeptFromWaitingParts(run, run.env, name, markerLine, stopLine, notice);
}

// A carried text that is no correction file never replaces a decoded file
// left in 7extract for the operator. True when it would.
bool WouldReplaceADecodedFile(TamselRun& run, const std::string& name) {
  if (kestrum::IsCorrectionFileName(name) ||
      CarriedTextMayReplace(run.Os(), run.env.extractFolder + "\\" + name))
    return false;
  TamselLog(run, "7extract holds a file named " + name + " that no bulletin or message carried: it is not replaced\n");
  return true;
}

// Finds, extracts and hands on the file the bulletin carries. True when the
// bulletin was handled and everything made from it was written completely.
bool HandleBody(TamselRun& run, TextFile& bulletin) {
  const ScanResult found = ScanBody(run, bulletin);
  if (found.marker == Marker::None) return false;
  std::string name, stopLine;
  if (found.marker == Marker::SevenPlusPart) {
    if (!StopLineName(run, bulletin, name, stopLine)) return false;
  } else {
    name = found.markerText.substr(found.markerText.find(kTextMarker) + sizeof kTextMarker - 1);
    StripLineEnd(name);
  }
  // A name from a bulletin may only name a file inside 7extract, a part
  // only one the engine decodes, and a text nothing a decode keeps waiting
  // there.
  const bool usable = found.marker == Marker::SevenPlusPart
                          ? kestrum::IsSevenPlusPartName(name)
                          : kestrum::IsPlainFileName(name) && !kestrum::IsWaitingDecodeFileName(name);
  if (!usable) {
    TamselLog(run, "Found a BAD file name '" + name + "': nothing extracted, the bulletin stays\n");
    return false;
  }
  if (found.marker == Marker::SevenPlusPart ? ForeignToWaitingParts(run, name, found.markerText, stopLine)
                                            : WouldReplaceADecodedFile(run, name))
    return false;
  run.sevenPlusName = name;
  if (!Extract(run, bulletin, found.linesBefore)) return false;
  bulletin.Close();
  if (found.marker == Marker::SevenPlusPart) {
    TamselLog(run, Format("Found a 7+ file - %s\n", name.c_str()));
    return DoBull7(run);
  }
  // Only names the engine takes for a correction file reach it.
  if (!kestrum::IsCorrectionFileName(name)) return true;
  TamselLog(run, Format("Found a .cor file - %s\n", name.c_str()));
  return DoBullCor(run, name);
}

}  // namespace

void ReadBulletinSender(const std::string& firstLine, MessageHeader& header) {
  // A line too short to hold a sender gives none.
  std::string text = firstLine.size() > 13 ? firstLine.substr(13) : std::string();
  const std::size_t at = text.find('@');
  if (at != std::string::npos) {
    header.from = text.substr(0, at);
    header.fromBbs = text.substr(at + 1);
    StripLineEnd(header.fromBbs);
    return;
  }
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  StripLineEnd(text);
  header.from = text;
  header.fromBbs.clear();
}

namespace {

// Everything the run does while it holds the station.
void DoBulletinLocked(TamselRun& run, const StationLock& lock) {
  run.reportPath = run.env.serverFolder + "\\Tamsel.rep";
  run.reportFailure = "Cant open file servers\\bulls\\Tamsel.rep";
  std::vector<std::string> startLines;
  std::string why;
  const RunStart start = BeginRun(run, *lock.held, run.env.hostRoot, "tamsel", run.BulletinPath(), startLines, why);
  LogStart(run, lock, startLines);
  if (start == RunStart::MessageMissing) {
    run.problem = "can't open the bulletin " + run.BulletinPath();
    run.problemPath = run.BulletinPath();
    return;
  }
  if (start == RunStart::Unsafe) {
    TamselLog(run, "The run can't be made safe (" + why + "): nothing done, the bulletin stays where it is\n");
    run.problem = why + ": nothing done, the bulletin stays where it is";
    return;
  }
  FormMailFolders(run.env, SendFolder::UsersOwn);

  TextFile bulletin;
  bool handled = false;
  if (bulletin.Open(run.Os(), run.BulletinPath(), FileMode::Read)) {
    std::string first;
    bulletin.ReadLine(first);
    ReadBulletinSender(first, run.header);
    handled = HandleBody(run, bulletin);
    bulletin.Close();
    if (!handled) TamselLog(run, "The bulletin stays where it is\n");
  } else {
    TamselLog(run, "The bulletin can't be opened any more: nothing done\n");
  }
  WriteRunReport(run);
  // The bulletin goes last, and only once everything made from it is
  // written: until then a run cut short is finished by the next run of it.
  if (handled && !run.flags.keepBulletin && run.Os().Exists(run.BulletinPath()) &&
      !run.Os().Delete(run.BulletinPath()))
    TamselLog(run, "Couldn't delete " + run.BulletinPath() + "\n");
  EndRun(run);
}

}  // namespace

void DoBulletin(TamselRun& run) {
  if (run.commandWords.empty()) return;
  if (EqualsIgnoringCase(run.BulletinPath(), "/info")) {
    DoTamselInfo(run, "servers\\bulls");
    return;
  }
  // Absolute from the start: the run changes folders on its way.
  run.commandWords[0] = run.Os().AbsolutePath(run.BulletinPath());
  if (!FindHostRootAndStation(run)) return;
  run.bid = run.commandWords.size() > 1 ? run.commandWords[1] : std::string();

  const RunProblem problem = HoldStation(
      run, run.env.hostRoot, run.BulletinPath(), run.env.serverFolder + "\\Tamsel.rep", "bulletin",
      [&run](const std::string& line) { TamselLog(run, line); }, nullptr,
      [&](const StationLock& lock) { DoBulletinLocked(run, lock); });
  if (!problem.text.empty()) {
    run.problem = problem.text;
    run.problemPath = problem.missingPath;
  }
}

void DoTamselInfo(TamselRun& run, const std::string& folder) {
  const std::string path = folder + "\\Tamsel.txt";
  const std::string footer = TamselLongFooter();
  const std::string credit = footer.substr(footer.find('\n') + 1);
  CompleteFile info;
  if (info.Open(run.Os(), path)) {
    info.Write("Tamsel is a part of Ostrel\n\nWritten by the Ostrel authors as free software for Kestrum stations.\n" +
               credit + "\n");
    if (info.Commit()) return;
  }
  run.Os().ShowMessageBox(path, "Bad File", BoxIcon::None);
}
