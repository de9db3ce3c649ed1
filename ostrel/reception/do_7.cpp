#include "common/file_copy.h"
#include "common/hex_time.h"
#include "common/message_id.h"
#include "common/text_util.h"
#include "ostrel/reception/decoded_file.h"
#include "ostrel/reception/do_7_ack.h"
#include "ostrel/reception/reception.h"

namespace {

// The engine left an error report: ask the sender for a correction file
// and tell the operator. Returns false when there is no report.
bool RequestCorrection(RunContext& run, const std::string& received, const std::string& base) {
  const std::string reportName = base + ".ERR";
  const std::string reportPath = run.env.extractFolder + "\\" + reportName;
  if (!run.Os().Exists(reportPath)) return false;

  FreeName noteName = FindFreeName(run, run.env.receiveFolder, NameForm::AfterLast);
  TextFile note;
  if (note.Open(run.Os(), noteName.path, FileMode::Write)) {
    note.Write(Format("N\n%s\nSYSTEM\n\n7PLUS Report\nError in 7plus file %s - from %s\n"
                      "Correction file requested\n\n",
                      run.header.to.c_str(), received.c_str(), run.header.from.c_str()) +
               LongFooter(ServerProgram::Ostrel));
    note.Close();
    ++run.notesPlaced;
  }

  FreeName requestName = FindFreeName(run, run.env.sendFolder, NameForm::AfterLast,
                                      NameExtensions::SrvThenTxt, ".txt");
  TextFile request;
  bool requested = request.Open(run.Os(), requestName.path, FileMode::Write);
  if (requested) {
    request.Write(Format("P\n%s\n%s\n7+ :%s\n%s", run.header.from.c_str(),
                         run.header.fromBbs.c_str(), reportName.c_str(), run.bid.c_str()));
    IncBid(run);
    request.Write("\n");
    requested = AppendFileBytes(run.Os(), reportPath, request);
    request.Write("\n\n" + Footer(ServerProgram::Ostrel, run.settings.longFooter));
    request.Close();
  }
  // The received part and its report go only once the request carries
  // the report; otherwise they stay for the operator.
  if (requested) {
    run.Os().Delete(run.env.extractFolder + "\\" + received);
    run.Os().Delete(reportPath);
  }
  SevenPlusLog(run, Format("%s - [ ERROR ]  7DECODE\\%s, personal mail from %s.\n",
                           TimeLine(run).c_str(), received.c_str(), run.header.from.c_str()));
  return true;
}

}  // namespace

void Do7(RunContext& run) {
  SetStatusLabel(run, "Do 7");
  const std::string received = run.sevenPlusName;
  const std::string base = BaseName(received);
  InExtractFolder inExtract(run);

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

  if (EqualsNoCase(run.header.to, run.env.ownCall) && RequestCorrection(run, received, base))
    return;

  std::string decoded;
  if (!FindSuccessLine(run, "Decoding successful!", decoded)) return;
  run.sevenPlusName = decoded;
  WriteSuccessNote(run, decoded);
  if (run.sendCompleteFileAck) Do7Ack(run);
}
