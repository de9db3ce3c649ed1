/*
 * Applies a correction file, saved in 7extract, to a decode waiting there. DoBullCor works like
 * DoBull7 with fewer outcomes. It checks first that a decode is waiting, runs the engine with the
 * correction file's name, and matches " successful!" in 7plus.out. A success gets a note with the
 * deleting and calling trace. The correction file is deleted unless the engine failed.
 */
#include "common/decoded_file.h"
#include "common/engine_folder.h"
#include "common/failure.h"
#include "common/text_util.h"
#include "tamsel/decoded_file.h"
#include "tamsel/do_bulletin.h"

bool DoBullCor(TamselRun& run, const std::string& name) {
  InExtractFolder inExtract(run);
  if (!inExtract.Entered()) return false;
  const std::string& folder = run.env.extractFolder;
  const std::string base = BaseName(name);
  // " successful!" takes a correction's success line and a decode's alike.
  const EngineOutcome outcome = RunEngineOnce(run, folder, base, " successful!", [&] {
    EngineOutcome found;
    // With no decode waiting the engine is never run, and 7plus.out is left alone below.
    if (!DecodeWaits(run.Os(), folder, base)) {
      found.kind = EngineOutcome::Kind::NothingWaiting;
      return found;
    }
    const int result = run.engine->Do7plus("-k -Q " + name);
    TamselLog(run, "7plus returned " + SevenPlusResultText(result));
    if (IsSystemFailure(result)) {
      found.kind = EngineOutcome::Kind::Failed;
    } else if (auto corrected = FindSuccessName(run.Os(), folder + "\\7plus.out", " successful!"))
      found = {EngineOutcome::Kind::Succeeded, *corrected};
    return found;
  });
  if (outcome.kind == EngineOutcome::Kind::Failed) return false;
  if (outcome.leftByEarlierRun) TamselLog(run, "The engine had corrected " + outcome.name + " when the run was cut short\n");
  bool complete = true;
  if (outcome.kind == EngineOutcome::Kind::Succeeded)
    complete = WriteTamselSuccessNote(run, outcome.name, ListingEnd::Nothing, true);
  // 7plus.out is deleted only when the engine may have written it.
  if (outcome.kind != EngineOutcome::Kind::NothingWaiting) DeleteBestEffort(run.Os(), folder + "\\7plus.out");
  // Reached for every outcome but Failed, so a correction file with nothing to correct is deleted
  // too.
  DeleteBestEffort(run.Os(), folder + "\\" + name);
  return complete;
}
