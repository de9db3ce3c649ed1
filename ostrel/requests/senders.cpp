#include "ostrel/requests/senders.h"

void DoSendDir(RunContext& /*run*/) {}
RequestResult DoSendFile(RunContext& /*run*/, std::string& /*request*/) {
  return RequestResult::NotFound;
}
