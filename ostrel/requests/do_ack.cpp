#include "ostrel/requests/do_ack.h"

#include "common/failure.h"
#include "common/file_copy.h"
#include "common/free_name.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/settings_reader.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "ostrel/requests/language_file.h"
#include "ostrel/state/footers.h"

namespace {

enum class AckKind { None, Ack, Qsl };

// The recipient must be this station (its callsign or a leading part of
// it), and neither side may be the SYSOP.
bool IsEligible(const RunContext& run) {
  const std::string& to = run.header.to;
  return StartsWithIgnoringCase(run.env.ownCall, to) && !EqualsIgnoringCase(to, "SYSOP") &&
         !EqualsIgnoringCase(run.header.from, "SYSOP");
}

// True when the sender is in the [ignore] section of Ostrel.ini.
bool IsIgnored(RunContext& run) {
  TextFile config;
  if (!config.Open(run.Os(), run.settings.configPath, FileMode::Read)) return false;
  if (!SeekSection(run.Os(), config, "ignore")) return false;
  std::string line;
  while (config.ReadLine(line) && !line.starts_with("[")) {
    if (line.starts_with("#")) continue;
    StripLineEnd(line);
    if (EqualsIgnoringCase(line, run.header.from)) return true;
  }
  return false;
}

// The first body line that starts (after blanks and tabs) with "/ack" or
// "/qsl" decides; `bbsLine` gets header line 4 as read, line end included.
AckKind FindAckRequest(RunContext& run, std::string& bbsLine) {
  TextFile message;
  if (!message.Open(run.Os(), run.MessagePath(), FileMode::Read)) return AckKind::None;
  std::string line;
  for (int i = 1; i <= 5; ++i) {
    line.clear();
    message.ReadLine(line);
    if (i == 4) bbsLine = line;
  }
  while (message.ReadLine(line)) {
    std::string_view text(line);
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    if (StartsWithIgnoringCase(text, "/ack")) return AckKind::Ack;
    if (StartsWithIgnoringCase(text, "/qsl")) return AckKind::Qsl;
  }
  return AckKind::None;
}

}  // namespace

void DoAck(RunContext& run, const std::string& serverFolder) {
  SetStatusLabel(run, "Do Ack");
  if (!IsEligible(run)) return;
  if (IsIgnored(run)) {
    DebugLog(run, Format("Found an IGNORE callsign : %s No ACK sent\n", run.header.from.c_str()));
    run.sendCompleteFileAck = false;
    return;
  }
  std::string bbsLine;
  AckKind kind = FindAckRequest(run, bbsLine);
  if (kind == AckKind::None) return;

  const LocalTime now = run.Os().Now();
  NewMessage reply;
  const bool created = reply.Create(run, run.env.sendFolder, NameForm::SingleStep,
                                    NameExtensions::SrvThenTxt, ".txt");
  std::size_t caret = run.header.subject.find('^');
  if (caret != std::string::npos) run.header.subject[caret] = ' ';
  if (!created) {
    run.Os().ShowMessageBox(run.env.sendFolder, "Bad File", BoxIcon::None);
    return;
  }
  reply.Write(Format(kind == AckKind::Ack ? "P\n%s\n%sAck: %s\n%s\n" : "P\n%s\n%sQsl: %s\n%s\n",
                     run.header.from.c_str(), bbsLine.c_str(), run.header.subject.c_str(),
                     run.bid.c_str()));
  const std::string text = ReadLangText(run, "ack", "Your message has been received and read at");
  reply.Write(Format("\n%s %02d:%02d on %d %s %d\n\n", text.c_str(), now.hour, now.minute, now.day,
                     MonthAbbreviation(now.month), now.year));
  // No ack.txt is no error: the reply then carries no operator text.
  if (AppendFileBytes(run.Os(), serverFolder + "\\ack.txt", reply.Text()) == CopyOutcome::Failed)
    reply.Abandon();
  reply.Write("\n\n" + OstrelFooter(run.settings.longFooter));
  if (!reply.Finish()) {
    // Written whole but not taken by the send folder: as a reply that can't be created.
    if (reply.NotPlaced()) run.Os().ShowMessageBox(run.env.sendFolder, "Bad File", BoxIcon::None);
    DebugLog(run, "Couldn't write the acknowledgement for " + run.env.sendFolder + " completely\n" + ReasonLine());
    return;
  }
  IncBid(run);
}
