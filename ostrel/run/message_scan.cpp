#include "ostrel/run/message_scan.h"

void ScanMessage(RunContext& /*run*/, TextFile& message) {
  // The body scan comes with the reception work; until then nothing in the
  // body is acted on.
  message.Close();
}
