#include "ostrel/reception/reception.h"

bool DoErr(RunContext& run, const std::string& name) {
  // Answering error reports comes with the file service; until then a
  // received error report stays in the extract folder.
  DebugLog(run, "Answering error reports is not built yet: " + name + " stays in " +
                    run.env.extractFolder + "\n");
  return true;
}
