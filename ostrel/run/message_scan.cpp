#include "ostrel/run/message_scan.h"

#include "common/carried_file.h"
#include "common/failure.h"
#include "common/text_util.h"
#include "ostrel/reception/reception.h"
#include "ostrel/requests/language_file.h"
#include "ostrel/run/move_message.h"
#include "ostrel/state/footers.h"
#include "sevenplus/file_name_rule.h"

namespace {

// "/REQFIL    myfile.zip\n" gives "/REQFIL myfile.zip".
std::string RequestText(const std::string& line) {
  std::string text = line;
  StripLineEnd(text);
  std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return text + " ";
  std::size_t rest = text.find_first_not_of(' ', blank);
  return text.substr(0, blank) + " " + (rest == std::string::npos ? "" : text.substr(rest));
}

void AddRequest(RunContext& run, const std::string& text) {
  if (run.requestList.size() >= kMaxRequests) {
    DebugLog(run, Format("Too many requests! (>%d)\n", static_cast<int>(kMaxRequests)));
    // A message of thousands of request lines gets a bounded answer.
    if (run.tooManyReplies >= kMaxTooManyReplies) {
      DebugLog(run, "No more too-many replies for this message: " + text + "\n");
      return;
    }
    ++run.tooManyReplies;
    DoError(run, ProblemCode::TooManyRequests);
    return;
  }
  for (const std::string& known : run.requestList) {
    if (EqualsIgnoringCase(known, text)) {
      DebugLog(run, Format("Found a double request for %s\n", text.c_str()));
      return;
    }
  }
  run.requestList.push_back(text);
}

// What the body scan takes from each line that is not empty (upper case
// until an automatic server was named): the commands.
void ReadCommands(RunContext& run, const std::string& line) {
  if (line.starts_with("/REQINFO")) run.wantHowTo = true;
  if (line.starts_with("/REQFIL"))
    AddRequest(run, RequestText(line));
  else if (line.starts_with("/REQDIR"))
    run.wantDirectory = true;
}

// How Ostrel takes the file a personal message carries: the scan starts at
// the subject and reads the commands on the way; an automatic server gets
// no complete-file acknowledgement; the stop line is looked for from the
// message's start; correction files and error reports are handed on.
CarriedFileRules OstrelRules(RunContext& run) {
  CarriedFileRules rules;
  rules.firstLine = run.header.subject;
  rules.firstLineNumber = 5;
  rules.autoServer = [&run](const std::string& server) {
    run.sendCompleteFileAck = false;
    run.header.from = server;
    DebugLog(run, Format("Found an AUTO7P/7PSERV callsign : %s\n", server.c_str()));
  };
  rules.eachLine = [&run](const std::string& line) { ReadCommands(run, line); };
  rules.stopLine = StopLineRule::FromTheStart;
  rules.handsOn = [](const std::string& name) {
    return kestrum::IsCorrectionFileName(name) || kestrum::IsErrorReportName(name);
  };
  rules.trailer = TrailerForm::PersonalMail;
  rules.notice = [&run] {
    ForeignPartNotice notice;
    notice.noteHead = Format("N\n%s\nSYSTEM\n\n7PLUS Report\n", run.header.to.c_str());
    notice.noteFooter = OstrelFooter(run.settings.longFooter);
    notice.noteName = NameForm::AfterLast;
    notice.sender = run.header.from + "@" + run.header.fromBbs;
    return notice;
  };
  rules.words = {"message", ", the message stays where it is",
                 "that no message carried: it is not replaced, the message stays where it is", "", true};
  return rules;
}

// The extracted file's handler; false when something made from the
// message could not be written completely.
bool Dispatch(RunContext& run, Marker marker, const std::string& name) {
  if (marker == Marker::SevenPlusPart) {
    DebugLog(run, "\nNow Calling DO_7PLUS Routine\n");
    ReopenDebugLog(run);
    return Do7(run);
  }
  // Only names the engine takes for what the handler gives it: "A.C" is no
  // correction file to the engine, which would encode it instead.
  if (kestrum::IsCorrectionFileName(name)) return DoCor(run, name);
  if (kestrum::IsErrorReportName(name)) return DoErr(run, name);
  return true;
}

}  // namespace

void FileAwayMessage(RunContext& run, const std::string& name) {
  // Only once everything made from it is on the disk.
  if (run.record.Unfinished()) {
    DebugLog(run, "Not everything made from the message was written: it stays where it is\n");
    return;
  }
  if (run.settings.archiveSevenPlus) {
    if (!MoveMessage(run, run.MessagePath(), name)) run.record.MarkUnfinished();  // it stays; the debug log says why
  } else if (run.Os().Exists(run.MessagePath()) && !run.Os().Delete(run.MessagePath())) {
    DebugLog(run, "Couldn't delete " + run.MessagePath() + "\n" + ReasonLine());
    run.record.MarkUnfinished();
  }
}

void ScanMessage(RunContext& run, TextFile& message) {
  const CarriedFile carried = TakeCarriedFile(run, message, OstrelRules(run));
  message.Close();
  if (carried.outcome == CarriedFile::Outcome::NotExtracted) DebugLog(run, "The message stays where it is\n");
  if (carried.outcome != CarriedFile::Outcome::Extracted) return;
  if (!EqualsIgnoringCase(run.header.to, run.env.ownCall)) run.sendCompleteFileAck = false;
  const std::string name = UpperAscii(carried.name);
  run.sevenPlusName = name;
  if (!Dispatch(run, carried.marker, name)) {
    DebugLog(run, "Not everything made from the message was written: it stays where it is\n");
    run.record.MarkUnfinished();
    return;
  }
  run.fileAway = true;
  run.fileAwayName = name;
}
