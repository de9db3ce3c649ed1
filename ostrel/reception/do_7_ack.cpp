/*
 * Writes a "7+ACK: NAME" message to the sender in the send folder, stamped with the current time
 * and followed by the text of ack.txt and the footer; the message uses run.bid, and the BID is
 * advanced only after Finish succeeds.
 */
#include "ostrel/reception/do_7_ack.h"

#include "common/failure.h"
#include "common/file_copy.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "ostrel/state/footers.h"

bool Do7Ack(RunContext& run) {
  SetStatusLabel(run, "Do 7 Ack");
  NewMessage reply;
  if (!reply.Create(run, run.env.sendFolder, NameForm::SingleStep)) {
    DebugLog(run, "Couldn't create the 7+ACK in " + run.env.sendFolder + "\n" + ReasonLine());
    return false;
  }
  reply.Write(Format("P\n%s\n%s\n7+ACK: %s\n%s\n\n", run.header.from.c_str(),
                     run.header.fromBbs.c_str(), run.sevenPlusName.c_str(), run.bid.c_str()));
  const LocalTime now = run.Os().Now();
  reply.Write(Format("Complete file received at %02d:%02d - %2d %s %d \n\n", now.hour, now.minute,
                     now.day, MonthAbbreviation(now.month), now.year));
  // No ack.txt is no error: the reply then carries no operator text.
  if (AppendFileBytes(run.Os(), run.env.serverFolder + "\\ack.txt", reply.Text()) == CopyOutcome::Failed)
    reply.Abandon();
  reply.Write("\n\n" + OstrelFooter(run.settings.longFooter));
  if (!reply.Finish()) {
    DebugLog(run, "Couldn't write the 7+ACK for " + run.sevenPlusName + " completely\n" + ReasonLine());
    return false;
  }
  IncBid(run);
  return true;
}
