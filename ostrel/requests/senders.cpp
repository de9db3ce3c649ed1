#include "ostrel/requests/senders.h"

// File requests come with their own work; until then each is named in the
// debug log so that an operator sees why nothing went out.
RequestResult DoSendFile(RunContext& run, std::string& request) {
  DebugLog(run, "File requests are not built yet: " + request + " gets no answer\n");
  return RequestResult::NotFound;
}
