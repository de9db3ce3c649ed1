/*
 * Decodes a 7PLUS part that a bulletin carried, in 7extract. DoBull7 runs the engine once through
 * RunEngineOnce and sorts the result: a system failure, an .ERR report of missing lines, or a
 * success line in 7plus.out that names the decoded file. A report leads to RequestCorrection,
 * which writes the operator's note and the request to the sender. A success leads to
 * WriteTamselSuccessNote. 7plus.out is removed afterwards unless the engine failed.
 */
#include <algorithm>

#include "common/correction_request.h"
#include "common/decoded_file.h"
#include "common/engine_folder.h"
#include "common/failure.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "tamsel/decoded_file.h"
#include "tamsel/do_bulletin.h"

namespace {

// One callsign a message can be addressed to: letters and digits, with one
// "-" and a one- or two-digit SSID after them at the most (N1ABC, N1ABC-15).
// A bulletin's header may give no sender, two words or a leading blank.
bool IsPlainCallsign(const std::string& text) {
  // For example, "N1ABC-15" splits into "N1ABC" and "15" and passes; "N1ABC-" (empty SSID),
  // "N1ABC-1-2" (SSID "1-2") and " N1ABC" (leading blank) fail.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto letterOrDigit = [&](char c) { return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const std::size_t dash = text.find('-');
  // With no dash, substr takes the whole text.
  const std::string call = text.substr(0, dash);
  if (call.empty() || !std::all_of(call.begin(), call.end(), letterOrDigit)) return false;
  if (dash == std::string::npos) return true;
  const std::string ssid = text.substr(dash + 1);
  return !ssid.empty() && ssid.size() <= 2 && std::all_of(ssid.begin(), ssid.end(), digit);
}

// The engine left an error report: tell the operator and ask the bulletin's
// sender for a correction file, when the sender is one callsign to send it
// to. False when the note or the request could not be written.
bool RequestCorrection(TamselRun& run, const std::string& reportPath) {
  CorrectionRequest request;
  // The operator's note is written either way; only its wording and the request to the sender
  // depend on this.
  request.toSender = IsPlainCallsign(run.header.from);
  if (!request.toSender)
    TamselLog(run, "No correction request for " + run.sevenPlusName + ": the sender '" + run.header.from +
                       "' is no plain callsign\n");
  // The note goes to the own callsign; its body says whether a correction file was asked for.
  request.note = Format("N\n%s\nSYSTEM\n\nTamsel Report\n", run.env.ownCall.c_str()) +
                 Format("Error in 7plus file %s - from %s\n%s\n\n", run.sevenPlusName.c_str(), run.header.from.c_str(),
                        request.toSender ? "Correction file requested"
                                         : "No correction file requested: the sender is no callsign") +
                 TamselFooterBlock();
  request.head = Format("P\n%s\n%s\n7+ :%s\n%s\n", run.header.from.c_str(), run.header.fromBbs.c_str(),
                        run.sevenPlusName.c_str(), run.bid.c_str());
  // The request's head addresses the sender and the sender's BBS and carries the part's name and
  // the run's BID.
  request.footer = "\n\n" + TamselFooterBlock();
  request.reportPath = reportPath;
  // The part saved in 7extract, named in the request.
  request.partPath = run.env.extractFolder + "\\" + run.sevenPlusName;
  request.block = kTamselCopyBlock;
  request.what = run.sevenPlusName;
  request.logLine = Format("%s - [ ERROR ]7EXTRACT\\%s, bulletin from %s.\n", DayMonthYearTime(run.Os().Now()).c_str(),
                           UpperAscii(run.sevenPlusName).c_str(), run.header.from.c_str());
  return RequestCorrectionFile(run, request);
}

}  // namespace

bool DoBull7(TamselRun& run) {
  InExtractFolder inExtract(run);
  // Nothing is run or deleted unless the extract folder was entered.
  if (!inExtract.Entered()) return false;
  const std::string base = BaseName(run.sevenPlusName);
  const std::string reportPath = run.env.extractFolder + "\\" + base + ".ERR";
  const std::string outPath = run.env.extractFolder + "\\7plus.out";
  // The lambda tests in order: a system failure first, then an .ERR file, then 7plus.out's success
  // line. If 7plus.out is missing or has no success line, found stays as it was built.
  const EngineOutcome outcome = RunEngineOnce(run, run.env.extractFolder, base, "Decoding successful!", [&] {
    const std::string commandLine = "-k -Q " + base;
    TamselLog(run, Format("7+ command line - %s\n", commandLine.c_str()));
    const int result = run.engine->Do7plus(commandLine);
    EngineOutcome found;
    if (IsSystemFailure(result)) {
      TamselLog(run, "7plus returned " + SevenPlusResultText(result));
      TamselLogFile(run, "\n7+ returned -\n", outPath);
      found.kind = EngineOutcome::Kind::Failed;
    } else if (run.Os().Exists(reportPath)) {
      TamselLog(run, "7plus returned " + SevenPlusResultText(result) + "Err file generated\n");
      found.kind = EngineOutcome::Kind::ReportWritten;
    } else if (run.Os().Exists(outPath)) {
      TamselLogFile(run, "\n7+ returned -\n", outPath);
      if (auto name = FindSuccessName(run.Os(), outPath, "Decoding successful!"))
        found = {EngineOutcome::Kind::Succeeded, *name};
    }
    return found;
  });
  // Returning here leaves 7plus.out in place.
  if (outcome.kind == EngineOutcome::Kind::Failed) return false;
  if (outcome.leftByEarlierRun) TamselLog(run, "The engine had decoded " + outcome.name + " when the run was cut short\n");
  bool complete = true;
  if (outcome.kind == EngineOutcome::Kind::ReportWritten) {
    complete = RequestCorrection(run, reportPath);
  } else if (outcome.kind == EngineOutcome::Kind::Succeeded) {
    complete = WriteTamselSuccessNote(run, outcome.name, ListingEnd::LineEnds, false);
  }
  // Best effort: a failed delete does not change the result.
  DeleteBestEffort(run.Os(), outPath);
  return complete;
}
