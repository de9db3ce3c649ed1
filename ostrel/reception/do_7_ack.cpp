#include "ostrel/reception/do_7_ack.h"

#include "common/file_copy.h"
#include "common/hex_time.h"
#include "common/message_id.h"
#include "common/text_util.h"
#include "common/time_text.h"

void Do7Ack(RunContext& run) {
  SetStatusLabel(run, "Do 7 Ack");
  FreeName name = FindFreeName(run, run.env.sendFolder, NameForm::SingleStep);
  TextFile reply;
  if (!reply.Open(run.Os(), name.path, FileMode::Write)) return;
  reply.Write(Format("P\n%s\n%s\n7+ACK: %s\n%s\n\n", run.header.from.c_str(),
                     run.header.fromBbs.c_str(), run.sevenPlusName.c_str(), run.bid.c_str()));
  IncBid(run);
  const LocalTime now = run.Os().Now();
  reply.Write(Format("Complete file received at %02d:%02d - %2d %s %d \n\n", now.hour, now.minute,
                     now.day, MonthAbbreviation(now.month), now.year));
  AppendFileBytes(run.Os(), run.env.serverFolder + "\\ack.txt", reply);
  reply.Write("\n\n" + Footer(ServerProgram::Ostrel, run.settings.longFooter));
}
