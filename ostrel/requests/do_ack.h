// Answers "/ack" and "/qsl" lines with an acknowledgement message.
#pragma once

#include <string>

#include "ostrel/state/run_context.h"

void DoAck(RunContext& run, const std::string& serverFolder);
