/*
 * TextPartMessage wraps NewMessage, logs each failure and advances the id only after a whole
 * Finish. CopyLinesUpTo checks the source position after each line it copies.
 */
#include "ostrel/requests/text_parts.h"

#include "common/failure.h"
#include "common/message_id.h"

bool TextPartMessage::Create(RunContext& run, NameForm form) {
  if (message_.Create(run, run.env.sendFolder, form)) return true;
  DebugLog(run, "Couldn't create a message in " + run.env.sendFolder + "\n" + ReasonLine());
  return false;
}

bool TextPartMessage::Finish(RunContext& run) {
  if (!message_.Finish()) {
    DebugLog(run, "Couldn't write a message for " + run.env.sendFolder + " completely: no further parts sent\n" + ReasonLine());
    return false;
  }
  IncBid(run);
  return true;
}

bool CopyLinesUpTo(TextFile& source, std::int64_t limit, TextFile& out) {
  std::string line;
  while (source.ReadLine(line)) {
    out.Write(line);
    // With limit 1000, a line that ends at byte 1020 is still copied before the copy stops, so a
    // part runs past its limit by at most one line.
    if (limit >= 0 && source.Tell() >= limit) break;
  }
  return !source.Failed();
}
