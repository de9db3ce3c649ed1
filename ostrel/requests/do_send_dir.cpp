#include "common/text_util.h"
#include "common/failure.h"
#include "ostrel/requests/language_file.h"
#include "ostrel/requests/senders.h"
#include "ostrel/requests/text_parts.h"
#include "ostrel/state/footers.h"

namespace {

// The catalogue as it is listed: every line (in pieces of at most 99
// characters) that is no folder line, with the bytes it takes when written
// out with the host's line ends. The listing is read twice, once to size
// it and once to send it, never held whole.
class CatalogueListing {
 public:
  bool Open(RunContext& run) {
    path_ = run.env.serverFolder + "\\dirc.txt";
    position_ = 0;
    return file_.Open(run.Os(), path_, FileMode::Read);
  }
  // The next listed line; false at the end (or a read error, see Failed).
  bool Next(std::string& line) {
    while (file_.ReadLine(line)) {
      if (line[0] == '&') continue;
      position_ += static_cast<std::int64_t>(line.size()) + (EndsWithLineEnd(line) ? 1 : 0);
      return true;
    }
    return false;
  }
  // Where the listing stands after the last line handed out.
  std::int64_t Position() const { return position_; }
  bool Failed() const { return file_.Failed(); }

 private:
  std::string path_;
  TextFile file_;
  std::int64_t position_ = 0;
};

}  // namespace

void DoSendDir(RunContext& run) {
  SetStatusLabel(run, "Do Send Dir");
  CatalogueListing listing;
  if (!listing.Open(run)) {
    DoError(run, ProblemCode::CatalogueMissing);
    return;
  }
  std::string line;
  while (listing.Next(line)) {
  }
  const std::int64_t size = listing.Position();
  if (listing.Failed() || !listing.Open(run)) {
    DebugLog(run, "Couldn't read dirc.txt: no listing sent\n" + ReasonLine());
    return;
  }

  TextPartMessage message;
  if (!message.Create(run, NameForm::SingleStep)) return;
  // A part size of 0 or less would cut forever: the listing goes out whole.
  const std::int64_t partSize = run.settings.textPartSize;
  int more = 0;
  for (std::int64_t rest = size; partSize > 0 && rest > partSize;) {
    ++more;
    rest -= partSize;
    if (rest <= kTextPartSlack) --more;
  }
  const std::string subject = ReadLangText(run, "list", "");
  const char* from = run.header.from.c_str();
  const char* bbs = run.header.fromBbs.c_str();
  const char* to = run.header.to.c_str();
  const std::string longFooter = "\n" + OstrelLongFooter() + "\n";
  const std::string shortFooter = OstrelShortFooter();

  if (more == 0) {
    message.Write(Format("P\n%s\n%s\n%s %s \n%s\n\n", from, bbs, subject.c_str(), to, run.bid.c_str()));
    message.Write(run.settings.longFooter ? longFooter : shortFooter);
    while (listing.Next(line)) message.Write(line);
    if (listing.Failed()) message.Abandon();
    message.Finish(run);
    return;
  }
  message.Write(Format("P\n%s\n%s\n%s %s : Part 1/%d\n%s\n\n", from, bbs, subject.c_str(), to, more + 1,
                       run.bid.c_str()));
  for (int part = 0; part <= more; ++part) {
    message.Write(run.settings.longFooter ? longFooter : "\n" + shortFooter + "\n");
    if (part > 0) message.Write("----------------Directory List Continued--------------- \n");
    // Each part ends with the line that reaches its limit; the last takes the rest.
    const std::int64_t limit = (part + 1) * partSize;
    while (listing.Next(line)) {
      message.Write(line);
      if (part < more && listing.Position() >= limit) break;
    }
    if (listing.Failed()) message.Abandon();
    if (part == more) {
      message.Write("\n*************End of Directory Listing*************\n");
      message.Finish(run);
      return;
    }
    message.Write(Format("\n*************End of part %d*************\n", part + 1));
    if (!message.Finish(run) || !message.Create(run, NameForm::SingleStep)) return;
    message.Write(Format("P\n%s\n%s\n%s %s : Part %d/%d\n%s\n\n", from, bbs, to, subject.c_str(), part + 2,
                         more + 1, run.bid.c_str()));
  }
}
