#include "ostrel/run/message_scan.h"

#include "common/embedded_file.h"
#include "common/extract_folder.h"
#include "common/text_util.h"
#include "ostrel/reception/reception.h"
#include "ostrel/requests/language_file.h"
#include "ostrel/run/move_message.h"
#include "ostrel/state/footers.h"
#include "sevenplus/file_name_rule.h"

namespace {

enum class Marker { None, TextFile, SevenPlusPart };

struct ScanResult {
  Marker marker = Marker::None;
  int markerLine = 0;       // line number of the marker line (the subject is line 5)
  std::string markerText;   // the marker line, lower case
};

const char kTextMarker[] = " go_text. ";
const char kSevenPlusMarker[] = " go_7+. ";
const char* const kAutoServers[] = {"AUTO7P @", "AUTO7P@", "7PSERV @", "7PSERV@"};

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

// Looks at one line: automatic servers, commands and markers. The line is
// made upper case until an automatic server has been found.
void ScanLine(RunContext& run, std::string& line, bool& autoServerFound) {
  if (!autoServerFound) {
    line = UpperAscii(line);
    for (const char* server : kAutoServers) {
      if (line.find(server) == std::string::npos) continue;
      autoServerFound = true;
      run.sendCompleteFileAck = false;
      run.header.from = std::string(server).substr(0, 6);
      DebugLog(run, Format("Found an AUTO7P/7PSERV callsign : %s\n", run.header.from.c_str()));
      break;
    }
  }
  if (line.starts_with("/REQINFO")) run.wantHowTo = true;
  if (line.starts_with("/REQFIL"))
    AddRequest(run, RequestText(line));
  else if (line.starts_with("/REQDIR"))
    run.wantDirectory = true;
}

ScanResult Scan(RunContext& run, TextFile& message) {
  ScanResult result;
  bool autoServerFound = false;
  std::string line = run.header.subject;
  int lineNumber = 5;
  bool haveLine = true;
  while (haveLine) {
    if (line != "\n") {
      ScanLine(run, line, autoServerFound);
      std::string lower = LowerAscii(line);
      Marker marker = lower.find(kTextMarker) != std::string::npos        ? Marker::TextFile
                      : lower.find(kSevenPlusMarker) != std::string::npos ? Marker::SevenPlusPart
                                                                         : Marker::None;
      if (marker != Marker::None) {
        result = {marker, lineNumber, lower};
        return result;
      }
    }
    haveLine = message.ReadLine(line);
    ++lineNumber;
  }
  return result;
}

// The file name a stop line gives: after its first '(' up to the next ')'
// or '/'. False when the message has no stop line or no '('.
bool StopLineName(RunContext& run, TextFile& message, std::string& name, std::string& line) {
  message.Seek(0);
  while (message.ReadLine(line)) {
    if (line.find(" stop_7+.") == std::string::npos) continue;
    std::size_t open = line.find('(');
    if (open == std::string::npos) {
      DebugLog(run, "Found a BAD 7+ message: its stop line names no file\n");
      return false;
    }
    std::string rest = line.substr(open + 1);
    name = rest.substr(0, rest.find_first_of(")/"));
    StripLineEnd(name);
    return true;
  }
  DebugLog(run, "Found a BAD 7+ message NO STOP \n");
  return false;
}

// Copies the message from its marker line to its end into the extract
// folder, with the "Originator" trailer. False (nothing left behind) when
// the copy can't be made completely.
bool Extract(RunContext& run, TextFile& message, int markerLine, const std::string& name) {
  const std::string target = run.env.extractFolder + "\\" + name;
  DebugLog(run, Format("7+ file : %s saved as %s\n", name.c_str(), target.c_str()));
  const std::string trailer =
      Format("\n\nOriginator : %s@%s\n", run.header.from.c_str(), run.header.fromBbs.c_str());
  switch (ExtractEmbeddedFile(run, message, run.MessagePath(), markerLine, target, trailer)) {
    case ExtractOutcome::Extracted:
      return true;
    case ExtractOutcome::IsTheMessage:
      DebugLog(run, "The message is itself " + target + ": nothing extracted\n");
      break;
    case ExtractOutcome::NotCreated:
      DebugLog(run, "Couldn't create " + target + "\n");
      break;
    case ExtractOutcome::ReadFailed:
      DebugLog(run, "The message couldn't be read to its end: nothing extracted\n");
      break;
    case ExtractOutcome::NotWritten:
      DebugLog(run, "Couldn't write " + target + " completely: nothing extracted\n");
      break;
  }
  return false;
}

// A part of another file than the one whose parts wait under its name in
// 7extract: the message stays where it is and the operator is told. True
// when the part is such a one.
bool ForeignToWaitingParts(RunContext& run, const std::string& name, const std::string& markerLine,
                           const std::string& stopLine) {
  ForeignPartNotice notice;
  notice.noteHead = Format("N\n%s\nSYSTEM\n\n7PLUS Report\n", run.header.to.c_str());
  notice.noteFooter = OstrelFooter(run.settings.longFooter);
  notice.noteName = NameForm::AfterLast;
  notice.sender = run.header.from + "@" + run.header.fromBbs;
  notice.messagePath = run.MessagePath();
  notice.log = [&run](const std::string& line) { DebugLog(run, line); };
  return KeptFromWaitingParts(run, run.env, name, markerLine, stopLine, notice);
}

// A carried text (other than a correction file or an error report, which no
// decoded file is named like) never replaces a decoded file left in 7extract
// for the operator. True when it would.
bool WouldReplaceADecodedFile(RunContext& run, const std::string& name) {
  if (kestrum::IsCorrectionFileName(name) || kestrum::IsErrorReportName(name)) return false;
  if (CarriedTextMayReplace(run.Os(), run.env.extractFolder + "\\" + name)) return false;
  DebugLog(run, "7extract holds a file named " + name +
                    " that no message carried: it is not replaced, the message stays where it is\n");
  return true;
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
  if (run.settings.archiveSevenPlus) {
    MoveMessage(run, run.MessagePath(), name);
  } else if (run.Os().Exists(run.MessagePath()) && !run.Os().Delete(run.MessagePath())) {
    DebugLog(run, "Couldn't delete " + run.MessagePath() + "\n");
  }
}

void ScanMessage(RunContext& run, TextFile& message) {
  ScanResult found = Scan(run, message);
  if (found.marker == Marker::None) {
    message.Close();
    return;
  }
  std::string name, stopLine;
  if (found.marker == Marker::SevenPlusPart) {
    if (!StopLineName(run, message, name, stopLine)) {
      message.Close();
      return;
    }
    run.sevenPlusName = name;
  } else {
    name = found.markerText.substr(found.markerText.find(kTextMarker) + sizeof kTextMarker - 1);
    StripLineEnd(name);
    std::string next;
    message.ReadLine(next);
    run.sevenPlusName = next;
  }
  // The name comes from a remote station: it may only name a file inside
  // the extract folder, a 7PLUS part only one the engine decodes, and a
  // text nothing a decode keeps waiting there.
  const bool usable = found.marker == Marker::SevenPlusPart
                          ? kestrum::IsSevenPlusPartName(name)
                          : kestrum::IsPlainFileName(name) && !kestrum::IsWaitingDecodeFileName(name);
  if (!usable) {
    DebugLog(run, "Found a BAD file name '" + name + "': nothing extracted, the message stays where it is\n");
    message.Close();
    return;
  }
  if (found.marker == Marker::SevenPlusPart ? ForeignToWaitingParts(run, name, found.markerText, stopLine)
                                            : WouldReplaceADecodedFile(run, name)) {
    message.Close();
    return;
  }
  bool extracted = Extract(run, message, found.markerLine, name);
  message.Close();
  if (!extracted) {
    DebugLog(run, "The message stays where it is\n");
    return;
  }
  if (!EqualsIgnoringCase(run.header.to, run.env.ownCall)) run.sendCompleteFileAck = false;
  name = UpperAscii(name);
  run.sevenPlusName = UpperAscii(run.sevenPlusName);

  if (!Dispatch(run, found.marker, name)) {
    DebugLog(run, "Not everything made from the message was written: it stays where it is\n");
    return;
  }
  run.fileAway = true;
  run.fileAwayName = name;
}
