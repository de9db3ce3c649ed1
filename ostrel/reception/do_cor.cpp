/*
 * Applies a received correction file to the parts waiting in the extract folder. The engine runs
 * only when DecodeWaits finds something for the base name; with nothing waiting, the correction
 * file itself is deleted. A success gets the same note and 7+ACK as Do7, and every outcome except
 * a system failure deletes the failed decode's error report.
 */
#include "common/decoded_file.h"
#include "common/engine_folder.h"
#include "common/failure.h"
#include "common/text_util.h"
#include "ostrel/reception/decoded_file.h"
#include "ostrel/reception/do_7_ack.h"
#include "ostrel/reception/reception.h"

bool DoCor(RunContext& run, const std::string& name) {
  SetStatusLabel(run, "Do Cor");
  InExtractFolder inExtract(run);
  if (!inExtract.Entered()) return false;
  const std::string base = BaseName(name);
  const std::string& folder = run.env.extractFolder;

  const EngineOutcome outcome = RunEngineOnce(run, folder, base, "Correction successful!", [&] {
    EngineOutcome found;
    if (!DecodeWaits(run.Os(), folder, base)) {
      found.kind = EngineOutcome::Kind::NothingWaiting;
      return found;
    }
    // Unlike Do7, this passes the engine the full name with its extension, not the base.
    const std::string commandLine = "-k -Q " + name;
    DebugLog(run, Format("do_cor: called 7plus with :\n%s\n", commandLine.c_str()));
    if (IsSystemFailure(CallEngine(run, commandLine))) {
      found.kind = EngineOutcome::Kind::Failed;
    } else if (std::optional<std::string> corrected = FindSuccessLine(run, "Correction successful!"))
      found = {EngineOutcome::Kind::Succeeded, *corrected};
    return found;
  });
  if (outcome.kind == EngineOutcome::Kind::Failed) return false;
  bool complete = true;
  if (outcome.kind == EngineOutcome::Kind::NothingWaiting) {
    DebugLog(run, "7MF/7PL file not found\n");
    DeleteBestEffort(run.Os(), folder + "\\" + name);
  } else {
    DeleteBestEffort(run.Os(), folder + "\\7plus.out");
    if (outcome.leftByEarlierRun) DebugLog(run, "The engine had corrected " + outcome.name + " when the run was cut short\n");
    if (outcome.kind == EngineOutcome::Kind::Succeeded) {
      run.sevenPlusName = UpperAscii(outcome.name);
      complete = WriteSuccessNote(run, run.sevenPlusName);
      if (run.sendCompleteFileAck) complete = Do7Ack(run) && complete;
    }
  }
  // The error report of the failed decode: "FILE.COR" leaves "FILE.err".
  std::size_t dot = name.find('.');
  // The name is cut at its first dot: "my.file.cor" deletes "my.err".
  if (dot != std::string::npos) DeleteBestEffort(run.Os(), folder + "\\" + name.substr(0, dot + 1) + "err");
  return complete;
}
