#include "ostrel/requests/do_ack.h"

void DoAck(RunContext& /*run*/, const std::string& /*serverFolder*/) {}
