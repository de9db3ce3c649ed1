#include "common/file_copy.h"
#include "common/failure.h"
#include "common/free_name.h"
#include "common/hex_time.h"
#include "common/text_util.h"
#include "ostrel/requests/senders.h"
#include "ostrel/requests/text_parts.h"
#include "ostrel/state/footers.h"

namespace {

// The host sends its outgoing mail in the order of the names, which are
// times. A part's name is searched from the clock, a minute on when the
// clock still shows the last name; but when that name lies ahead of the
// clock (the search for the part before walked past names already taken),
// a free name at the clock would come before the part before it, and the
// requester would get part 2 first. Then the search starts a minute after
// that part instead.
NameForm NextPartForm(RunContext& run) {
  return HexTimeOf(run.Os().Now()) < run.lastUsedHexTime ? NameForm::SixtyAfterLast : NameForm::SixtyStep;
}

}  // namespace

RequestResult DoSendText(RunContext& run, const std::string& path) {
  SetStatusLabel(run, "Do Send Text");
  TextFile source;
  if (!source.Open(run.Os(), path, FileMode::Read)) {
    DebugLog(run, "Couldn't open " + path + ": nothing sent\n" + ReasonLine());
    return RequestResult::FileMissing;
  }
  TextPartMessage message;
  if (!message.Create(run, NameForm::SixtyStep)) return RequestResult::NotSent;
  const std::int64_t size = source.Size();
  const std::int64_t partSize = run.settings.textPartSize;
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  const std::string footer = OstrelFooter(run.settings.longFooter);
  const char* from = run.header.from.c_str();
  const char* bbs = run.header.fromBbs.c_str();

  // A part size of 0 or less would cut forever: the text goes out whole.
  if (partSize <= 0 || size < partSize + kTextPartSlack) {
    message.Write(Format("P\n%s\n%s\n%s\n%s\n", from, bbs, name.c_str(), run.bid.c_str()) + footer);
    source.Close();
    if (AppendFileBytes(run.Os(), path, message.Text()) != CopyOutcome::Copied) message.Abandon();
    return message.Finish(run) ? RequestResult::Sent : RequestResult::NotSent;
  }
  int parts = 1;
  for (std::int64_t rest = size; rest > partSize + kTextPartSlack; rest -= partSize) ++parts;

  message.Write(Format("P\n%s\n%s\n%s : Part 1/%d\n%s\n\n", from, bbs, name.c_str(), parts, run.bid.c_str()));
  for (int part = 1; part <= parts; ++part) {
    message.Write(footer);
    if (part > 1) message.Write("----------------Continued--------------- \n\n");
    const std::int64_t limit = part == parts ? -1 : part * partSize;
    if (!CopyLinesUpTo(source, limit, message.Text())) {
      DebugLog(run, "Couldn't read " + path + " to its end: no further parts sent\n" + ReasonLine());
      message.Abandon();
    }
    if (!message.Finish(run)) return RequestResult::NotSent;
    if (part == parts) return RequestResult::Sent;
    if (!message.Create(run, NextPartForm(run))) return RequestResult::NotSent;
    message.Write(Format("P\n%s\n%s\n%s : Part %d/%d\n%s\n\n", from, bbs, name.c_str(), part + 1, parts,
                         run.bid.c_str()));
  }
  return RequestResult::Sent;
}
