#include "common/engine_folder.h"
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
  const std::string reportName = base + ".ERR";
  const std::string reportPath = run.env.extractFolder + "\\" + reportName;

  NewMessage note;
  bool noted = note.Create(run, run.env.receiveFolder, NameForm::AfterLast);
  if (noted) {
    note.Write(Format("N\n%s\nSYSTEM\n\n7PLUS Report\nError in 7plus file %s - from %s\n"
                      "Correction file requested\n\n",
                      run.header.to.c_str(), received.c_str(), run.header.from.c_str()) +
               OstrelLongFooter());
    noted = note.Finish();
  }
  if (noted)
    CountNote(run);
  else
    DebugLog(run, "Couldn't write the error note in " + run.env.receiveFolder + "\n");

  NewMessage request;
  bool requested = request.Create(run, run.env.sendFolder, NameForm::AfterLast,
                                  NameExtensions::SrvThenTxt, ".txt");
  if (requested) {
    request.Write(Format("P\n%s\n%s\n7+ :%s\n%s\n", run.header.from.c_str(),
                         run.header.fromBbs.c_str(), reportName.c_str(), run.bid.c_str()));
    if (AppendFileBytes(run.Os(), reportPath, request.Text()) != CopyOutcome::Copied) request.Abandon();
    request.Write("\n\n" + OstrelFooter(run.settings.longFooter));
    requested = request.Finish();
  }
  // The id counts once the request is complete; nothing is read from it
  // between the header and here.
  if (requested) IncBid(run);
  // The received part and its report go only once the request carries
  // the report; otherwise they stay for the operator.
  if (requested) {
    run.Os().Delete(run.env.extractFolder + "\\" + received);
    run.Os().Delete(reportPath);
  } else {
    DebugLog(run, "Couldn't write the correction request for " + reportName + "\n");
  }
  SevenPlusLog(run, Format("%s - [ ERROR ]  7DECODE\\%s, personal mail from %s.\n",
                           TimeLine(run).c_str(), received.c_str(), run.header.from.c_str()));
  return noted && requested;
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
    ReopenDebugLog(run);
    const int result = run.engine->Do7plus(commandLine);
    if (run.debugLog.IsOpen()) {
      DebugLog(run, "7plus returned " + SevenPlusResultText(result));
      DebugLog(run, "Return:\n");
      AppendFileBytes(run.Os(), run.env.extractFolder + "\\7plus.out", run.debugLog);
      ReopenDebugLog(run);
    }
    EngineOutcome found;
    if (EqualsIgnoringCase(run.header.to, run.env.ownCall) &&
        run.Os().Exists(run.env.extractFolder + "\\" + base + ".ERR")) {
      found.kind = EngineOutcome::Kind::ReportWritten;
    } else if (std::optional<std::string> decoded = FindSuccessLine(run, "Decoding successful!")) {
      found = {EngineOutcome::Kind::Succeeded, *decoded};
    }
    return found;
  });
  if (outcome.leftByEarlierRun) DebugLog(run, "The engine had decoded " + outcome.name + " when the run was cut short\n");
  // A correction is asked for; 7plus.out stays as the engine left it.
  if (outcome.kind == EngineOutcome::Kind::ReportWritten) return RequestCorrection(run, received, base);
  run.Os().Delete(run.env.extractFolder + "\\7plus.out");
  if (outcome.kind != EngineOutcome::Kind::Succeeded) return true;
  run.sevenPlusName = UpperAscii(outcome.name);
  bool complete = WriteSuccessNote(run, run.sevenPlusName);
  if (run.sendCompleteFileAck) complete = Do7Ack(run) && complete;
  return complete;
}
