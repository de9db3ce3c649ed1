#include "common/carried_file.h"

#include "common/failure.h"
#include "common/text_util.h"
#include "sevenplus/file_name_rule.h"

namespace {

const char kTextMarker[] = " go_text. ";
const char kSevenPlusMarker[] = " go_7+. ";
const char* const kAutoServers[] = {"AUTO7P @", "AUTO7P@", "7PSERV @", "7PSERV@"};

struct MarkerLine {
  Marker marker = Marker::None;
  int number = 0;    // the marker line's number in the message
  std::string text;  // the marker line, lower case
};

// The first marker line from where the scan starts; the automatic server
// and every line on the way are told to the server.
MarkerLine FindMarker(TextFile& message, const CarriedFileRules& rules) {
  std::string line;
  bool haveLine = rules.firstLine.has_value();
  if (haveLine)
    line = *rules.firstLine;
  else
    haveLine = message.ReadLine(line);
  int number = rules.firstLineNumber;
  bool autoServerFound = false;
  while (haveLine) {
    if (line != "\n") {
      std::string seen = line;
      if (!autoServerFound) {
        seen = UpperAscii(line);
        for (const char* server : kAutoServers) {
          if (seen.find(server) == std::string::npos) continue;
          autoServerFound = true;
          rules.autoServer(std::string(server).substr(0, 6));
          break;
        }
      }
      if (rules.eachLine) rules.eachLine(seen);
      const std::string lower = LowerAscii(line);
      const Marker marker = lower.find(kTextMarker) != std::string::npos        ? Marker::TextFile
                            : lower.find(kSevenPlusMarker) != std::string::npos ? Marker::SevenPlusPart
                                                                               : Marker::None;
      if (marker != Marker::None) return {marker, number, lower};
    }
    haveLine = message.ReadLine(line);
    ++number;
  }
  return {};
}

// The name a part's stop line gives, from after its first "(" to the next
// ")" or "/" (see StopLineRule). False for a part without a stop line, or
// one that names no file.
bool StopLineName(ServerRun& run, TextFile& message, const CarriedFileRules& rules, std::string& name, std::string& line) {
  if (rules.stopLine == StopLineRule::FromTheStart) message.Seek(0);
  while (message.ReadLine(line)) {
    if (line.find(" stop_7+.") == std::string::npos) continue;
    const std::size_t open = line.find('(');
    const std::size_t close = open == std::string::npos ? open : line.find_first_of(")/", open + 1);
    if (open == std::string::npos || (close == std::string::npos && rules.stopLine == StopLineRule::AfterTheMarker)) {
      run.Log("Found a BAD 7+ message: its stop line names no file\n");
      return false;
    }
    name = line.substr(open + 1, close == std::string::npos ? close : close - open - 1);
    StripLineEnd(name);
    return true;
  }
  // A message that couldn't be read to its end says why.
  run.Log("Found a BAD 7+ message NO STOP \n" + (message.Failed() ? ReasonLine() : std::string()));
  if (message.Failed()) run.record.MarkUnfinished();  // the disk's doing: the next run reads it again
  return false;
}

// The name from a remote station may only name a file inside 7extract, a
// part only one the engine decodes, and a text nothing a decode keeps
// waiting there.
bool Usable(Marker marker, const std::string& name) {
  return marker == Marker::SevenPlusPart
             ? kestrum::IsSevenPlusPartName(name)
             : kestrum::IsPlainFileName(name) && !kestrum::IsWaitingDecodeFileName(name);
}

// A carried text that the server does not hand on never replaces a
// decoded file left in 7extract for the operator. True when it would.
bool WouldReplaceADecodedFile(ServerRun& run, const std::string& name, const CarriedFileRules& rules) {
  if (rules.handsOn(name) || CarriedTextMayReplace(run.Os(), run.env.extractFolder + "\\" + name)) return false;
  run.Log("7extract holds a file named " + name + " " + rules.words.notReplacedEnd + "\n");
  return true;
}

// Copies the message from its marker line to its end into 7extract, with
// the trailer. False (nothing left behind) when the copy can't be made
// whole.
bool Extract(ServerRun& run, TextFile& message, int markerLine, const std::string& name,
             const CarriedFileRules& rules) {
  const std::string target = run.env.extractFolder + "\\" + name;
  const CarriedFileWords& words = rules.words;
  if (words.tellsWhereSaved) run.Log("7+ file : " + name + " saved as " + target + "\n");
  switch (ExtractEmbeddedFile(run, message, run.MessagePath(), markerLine, target, Trailer(rules.trailer, run.header))) {
    case ExtractOutcome::Extracted:
      return true;
    case ExtractOutcome::IsTheMessage:
      run.Log("The " + words.carrier + " is itself " + target + ": nothing extracted\n");
      break;
    case ExtractOutcome::NotCreated:
      run.Log("Couldn't create " + target + words.notCreatedEnd + "\n" + ReasonLine());
      break;
    case ExtractOutcome::ReadFailed:
      run.Log("The " + words.carrier + " couldn't be read to its end: nothing extracted\n" + ReasonLine());
      break;
    case ExtractOutcome::NotWritten:
      run.Log("Couldn't write " + target + " completely: nothing extracted\n" + ReasonLine());
      break;
  }
  return false;
}

}  // namespace

CarriedFile TakeCarriedFile(ServerRun& run, TextFile& message, const CarriedFileRules& rules) {
  CarriedFile carried;
  const MarkerLine found = FindMarker(message, rules);
  if (found.marker == Marker::None) return carried;
  carried.outcome = CarriedFile::Outcome::Refused;
  carried.marker = found.marker;
  std::string& name = carried.name;
  std::string stopLine;
  if (found.marker == Marker::SevenPlusPart) {
    if (!StopLineName(run, message, rules, name, stopLine)) return carried;
  } else {
    name = found.text.substr(found.text.find(kTextMarker) + sizeof kTextMarker - 1);
    StripLineEnd(name);
  }
  if (!Usable(found.marker, name)) {
    run.Log("Found a BAD file name '" + name + "': nothing extracted" + rules.words.refusedEnd + "\n");
    return carried;
  }
  if (found.marker == Marker::SevenPlusPart ? KeptFromWaitingParts(run, name, found.text, stopLine, rules.notice())
                                            : WouldReplaceADecodedFile(run, name, rules))
    return carried;
  run.sevenPlusName = name;
  carried.outcome = Extract(run, message, found.number, name, rules) ? CarriedFile::Outcome::Extracted
                                                                     : CarriedFile::Outcome::NotExtracted;
  // The message stays for a run that can extract it; what this run made
  // before (an acknowledgement) is in its record.
  if (carried.outcome == CarriedFile::Outcome::NotExtracted) run.record.MarkUnfinished();
  return carried;
}
