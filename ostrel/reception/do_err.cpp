#include "ostrel/reception/reception.h"

void DoErr(RunContext& /*run*/, const std::string& /*name*/) {
  // Answering error reports comes with the file service; until then a
  // received error report stays in the extract folder.
}
