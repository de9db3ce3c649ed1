#include "tamsel/do_bulletin.h"

#include "common/carried_file.h"
#include "common/failure.h"
#include "common/message_id.h"
#include "common/server_driver.h"
#include "common/station_lock.h"
#include "common/text_util.h"
#include "release_version.h"
#include "sevenplus/file_name_rule.h"

namespace {

// The three flags, the user's folder, the station's callsign and the host's
// human mode, in the host's order.
void ReadStation(TamselRun& run) {
  HostEnvironment& env = run.env;
  run.flags = ReadTamselFlags(run.Os(), env.serverFolder);
  env.userSuffix = ReadUserSuffix(run.Os(), env.hostRoot);
  env.ownCall = ReadOwnCall(run.Os(), env.hostRoot, nullptr);
  ReadHumanMode(run.Os(), env);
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

// How Tamsel takes the file a bulletin carries: the scan starts after the
// header (`firstBodyLine`); an automatic server becomes the sender; the
// stop line is looked for after the marker and must close its name;
// correction files are handed on.
CarriedFileRules TamselRules(TamselRun& run, int firstBodyLine) {
  CarriedFileRules rules;
  rules.firstLineNumber = firstBodyLine;
  rules.autoServer = [&run](const std::string& server) {
    run.header.from = server;
    TamselLog(run, Format("Found Auto7+ callsign as %s\n", server.c_str()));
  };
  rules.stopLine = StopLineRule::AfterTheMarker;
  rules.handsOn = [](const std::string& name) { return kestrum::IsCorrectionFileName(name); };
  rules.trailer = TrailerForm::Bulletin;
  rules.notice = [&run] {
    ForeignPartNotice notice;
    notice.noteHead = Format("N\n%s\nSYSTEM\n\nTamsel Report\n", run.env.ownCall.c_str());
    notice.noteFooter = TamselFooterBlock();
    notice.sender = run.header.from + (run.header.fromBbs.empty() ? "" : "@" + run.header.fromBbs);
    return notice;
  };
  rules.words = {"bulletin", ", the bulletin stays", "that no bulletin or message carried: it is not replaced",
                 ": nothing extracted", false};
  return rules;
}

// Finds, extracts and hands on the file the bulletin carries. True when the
// bulletin was handled and everything made from it was written completely.
bool HandleBody(TamselRun& run, TextFile& bulletin) {
  // Four header lines follow the first, six in human mode.
  const int headerLines = run.env.humanMode ? 7 : 5;
  std::string line;
  for (int i = 1; i < headerLines; ++i) bulletin.ReadLine(line);
  const CarriedFile carried = TakeCarriedFile(run, bulletin, TamselRules(run, headerLines + 1));
  if (carried.outcome != CarriedFile::Outcome::Extracted) return false;
  bulletin.Close();
  const std::string& name = carried.name;
  bool complete = true;
  if (carried.marker == Marker::SevenPlusPart) {
    TamselLog(run, Format("Found a 7+ file - %s\n", name.c_str()));
    complete = DoBull7(run);
  } else if (kestrum::IsCorrectionFileName(name)) {  // only names the engine takes for a correction file reach it
    TamselLog(run, Format("Found a .cor file - %s\n", name.c_str()));
    complete = DoBullCor(run, name);
  }
  if (!complete) run.record.MarkUnfinished();
  return complete;
}

// Everything the run does while it holds the station, once its record is
// open.
void DoBulletinLocked(TamselRun& run) {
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
    TamselLog(run, "The bulletin can't be opened any more: nothing done\n" + ReasonLine());
  }
  WriteRunReport(run);
  // The bulletin goes last, and only once everything made from it is
  // written: until then a run cut short is finished by the next run of it.
  if (handled && run.record.Unfinished()) {
    TamselLog(run, "Not everything made from the bulletin was written: it stays where it is\n");
  } else if (handled && !run.flags.keepBulletin && run.Os().Exists(run.BulletinPath()) &&
             !run.Os().Delete(run.BulletinPath())) {
    TamselLog(run, "Couldn't delete " + run.BulletinPath() + "\n" + ReasonLine());
    run.record.MarkUnfinished();
  }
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

void DoBulletin(TamselRun& run) {
  const std::string footer = TamselLongFooter();
  const std::string info = std::string("Tamsel is a part of Ostrel\n\nWritten by the Ostrel authors as free "
                                       "software for Kestrum stations; release " KESTRUM_RELEASE_VERSION
                                       " (its version box and footer say ") +
                           kTamselShownVersion + ").\n" + footer.substr(footer.find('\n') + 1) + "\n";
  ServerWay way;
  way.names = {"tamsel", "bulletin", "servers\\bulls", "Tamsel.rep", "Tamsel.txt", info};
  way.readStation = [&run] { ReadStation(run); };
  way.log = [&run](const std::string& line) { TamselLog(run, line); };
  way.begun = [&run](const StationLock& lock, const std::vector<std::string>& lines) { LogStart(run, lock, lines); };
  way.work = [&run](const StationLock&) { DoBulletinLocked(run); };
  RunServer(run, way);
}
