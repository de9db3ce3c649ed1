/*
 * Decodes a received 7PLUS part in the extract folder and acts on what the engine reports. Do7
 * enters the extract folder and hands RunEngineOnce a callback that calls the engine and sorts its
 * result. On a system failure it stops. When the engine writes an error report, RequestCorrection
 * asks the sender for a correction file. On a success it sets run.sevenPlusName to the decoded
 * file and writes the success note, plus the 7+ACK when run.sendCompleteFileAck is set.
 */
#include "common/correction_request.h"
#include "common/engine_folder.h"
#include "common/failure.h"
#include "common/file_copy.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/text_util.h"
#include "ostrel/reception/decoded_file.h"
#include "ostrel/reception/do_7_ack.h"
#include "ostrel/reception/reception.h"
#include "ostrel/state/footers.h"

namespace {

// The engine left an error report: ask the sender for a correction file
// and tell the operator. False when either could not be written completely.
bool RequestCorrection(RunContext& run, const std::string& received, const std::string& base) {
  CorrectionRequest request;
  request.note = Format("N\n%s\nSYSTEM\n\n7PLUS Report\nError in 7plus file %s - from %s\n"
                        "Correction file requested\n\n",
                        run.header.to.c_str(), received.c_str(), run.header.from.c_str()) +
                 OstrelLongFooter();
  request.noteName = NameForm::AfterLast;
  request.what = base + ".ERR";
  // The request goes to the sender's call and BBS, asks for NAME.ERR and uses the run's current
  // BID; reportPath and partPath point at the engine's report and at the received part in the
  // extract folder.
  request.head = Format("P\n%s\n%s\n7+ :%s\n%s\n", run.header.from.c_str(), run.header.fromBbs.c_str(),
                        request.what.c_str(), run.bid.c_str());
  request.footer = "\n\n" + OstrelFooter(run.settings.longFooter);
  request.requestName = NameForm::AfterLast;
  request.tested = NameExtensions::SrvThenTxt;
  request.reportPath = run.env.extractFolder + "\\" + request.what;
  request.partPath = run.env.extractFolder + "\\" + received;
  request.block = kCopyBlock;
  request.logLine = Format("%s - [ ERROR ]  7DECODE\\%s, personal mail from %s.\n", TimeLine(run).c_str(),
                           received.c_str(), run.header.from.c_str());
  return RequestCorrectionFile(run, request);
}

}  // namespace

bool Do7(RunContext& run) {
  SetStatusLabel(run, "Do 7");
  const std::string received = run.sevenPlusName;
  const std::string base = BaseName(received);
  InExtractFolder inExtract(run);
  if (!inExtract.Entered()) return false;

  const EngineOutcome outcome = RunEngineOnce(run, run.env.extractFolder, base, "Decoding successful!", [&] {
    const std::string commandLine = "-k -Q " + base;
    DebugLog(run, Format("do_7: called 7plus DLL with : %s\n", commandLine.c_str()));
    const int result = CallEngine(run, commandLine);
    LogEngineReport(run, "Return:\n", run.env.extractFolder + "\\7plus.out");
    ReopenDebugLog(run);
    EngineOutcome found;
    // The order matters: a system failure wins, an error report counts only for mail to the
    // station's own call and only when BASE.ERR exists, and the success line is looked for last;
    // when none applies, found keeps its default kind.
    if (IsSystemFailure(result)) {
      found.kind = EngineOutcome::Kind::Failed;
    } else if (EqualsIgnoringCase(run.header.to, run.env.ownCall) &&
        run.Os().Exists(run.env.extractFolder + "\\" + base + ".ERR")) {
      found.kind = EngineOutcome::Kind::ReportWritten;
    } else if (std::optional<std::string> decoded = FindSuccessLine(run, "Decoding successful!")) {
      found = {EngineOutcome::Kind::Succeeded, *decoded};
    }
    return found;
  });
  if (outcome.kind == EngineOutcome::Kind::Failed) return false;
  if (outcome.leftByEarlierRun) DebugLog(run, "The engine had decoded " + outcome.name + " when the run was cut short\n");
  // A correction is asked for; 7plus.out stays as the engine left it.
  if (outcome.kind == EngineOutcome::Kind::ReportWritten) return RequestCorrection(run, received, base);
  DeleteBestEffort(run.Os(), run.env.extractFolder + "\\7plus.out");
  if (outcome.kind != EngineOutcome::Kind::Succeeded) return true;
  run.sevenPlusName = UpperAscii(outcome.name);
  bool complete = WriteSuccessNote(run, run.sevenPlusName);
  // Do7Ack is called before the &&, so the ack is sent even when the note failed.
  if (run.sendCompleteFileAck) complete = Do7Ack(run) && complete;
  return complete;
}
