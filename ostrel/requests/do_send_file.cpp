#include <cstdint>
#include <memory>

#include "common/free_name.h"
#include "common/failure.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/text_util.h"
#include "ostrel/requests/file_catalogue.h"
#include "ostrel/requests/language_file.h"
#include "ostrel/requests/senders.h"
#include "ostrel/requests/seven_plus_parts.h"
#include "ostrel/state/footers.h"

namespace {

const char kAllParts[] = "All";

struct Request {
  std::string name;
  std::string part = kAllParts;
  bool badPart = false;
};

// "/REQFIL NAME P3": the name is the word after the request word (after the
// last backslash, when the requester gave a folder), and a blank followed
// by "P" (or "PT"), any zeros and a digit from 1 to 9 after the name
// selects a part. The request text is rewritten as it is quoted later.
Request ParseRequest(std::string& request) {
  std::string working = request;
  const std::size_t backslash = working.rfind('\\');
  const bool fromPath = backslash != std::string::npos;
  if (fromPath) working.replace(0, backslash + 1, " ");
  working = UpperAscii(working);
  StripLineEnd(working);
  request = working;

  Request parsed;
  std::size_t start = 0;
  if (fromPath) {
    start = 1;
  } else {
    const std::size_t blank = working.find(' ');
    start = blank == std::string::npos ? working.size() : blank + 1;
  }
  const std::size_t end = std::min(working.find(' ', start), working.size());
  parsed.name = working.substr(start, end - start);

  const std::size_t selection = working.find(" P", end);
  if (selection == std::string::npos) return parsed;
  std::size_t at = selection + 2;
  if (at < working.size() && working[at] == 'T') ++at;
  while (at < working.size() && working[at] == '0') ++at;
  if (at >= working.size() || working[at] < '1' || working[at] > '9') {
    parsed.badPart = true;
    return parsed;
  }
  const std::size_t digits = working.find_first_not_of("0123456789", at);
  parsed.part = working.substr(at, digits == std::string::npos ? std::string::npos : digits - at);
  return parsed;
}

// A binary file too big for a station away from its home BBS: the "big"
// reply and a note for the operator.
void SendTooBig(RunContext& run, const std::string& name) {
  const std::string footer = OstrelFooter(run.settings.longFooter);
  NewMessage reply;
  if (!reply.Create(run, run.env.sendFolder, NameForm::SixtyAfterLast))
    DebugLog(run, "Couldn't create a reply in " + run.env.sendFolder + "\n" + ReasonLine());
  ReadLangFile(run, "big", reply.Text());
  reply.Write(Format("You requested %s\n", name.c_str()) + footer);
  if (reply.Finish())
    IncBid(run);
  else
    DebugLog(run, "Couldn't write a reply for " + run.env.sendFolder + " completely\n" + ReasonLine());
  const std::string line = ReadLangValue(run, "");
  WriteOperatorNote(run, GetHexTime(run),
                    Format("Ostrel Problem report\n%s requested %s\n%s\n", run.header.from.c_str(),
                           name.c_str(), line.c_str()));
}

// The acknowledgement of the first whole-file request of a run: one
// message with one record header, the "areq" section's lines and the footer.
void SendRequestAck(RunContext& run) {
  DebugLog(run, "Sending Reqfil Ack\n");
  NewMessage ack;
  if (!ack.Create(run, run.env.sendFolder, NameForm::SixtyStep)) {
    DebugLog(run, "Couldn't create the request acknowledgement in " + run.env.sendFolder + "\n" + ReasonLine());
    return;
  }
  ack.Write(Format("P\n%s\n%s\nAck for /reqfil\n%s\n\n", run.header.from.c_str(),
                   run.header.fromBbs.c_str(), run.bid.c_str()));
  DebugLog(run, "Read Lang File\n");
  ReadLangText(run, "areq", "");  // its subject: the record header above stands for it
  WriteLangBody(run, "areq", ack.Text());
  ack.Write(OstrelFooter(run.settings.longFooter));
  if (!ack.Finish()) {
    DebugLog(run, "Couldn't write the request acknowledgement completely\n" + ReasonLine());
    return;
  }
  IncBid(run);
  run.requestAckSent = true;
  DebugLog(run, "Close ack file\n");
}

}  // namespace

bool IsBinaryFile(Platform& platform, const std::string& path) {
  std::unique_ptr<File> file = platform.Open(path, FileMode::Read);
  if (!file) return true;
  unsigned char block[99];
  std::size_t got = 0;
  do {
    if (!file->Read(block, sizeof block, got)) return true;  // unreadable: never sent as text
  } while (got > 0 && block[0] == '\n');
  for (std::size_t i = 0; i < got; ++i) {
    const unsigned char c = block[i];
    const bool text = (c >= 33 && c <= 127) || (c >= 8 && c <= 13) || c == 26 || c == 27 || c == 32;
    if (!text) return true;
  }
  return false;
}

RequestResult DoSendFile(RunContext& run, std::string& request) {
  SetStatusLabel(run, "Do send File");
  DebugLog(run, "***Start of /reqfil DEBUG Info\n");
  const Request parsed = ParseRequest(request);
  if (parsed.badPart) {
    DoError(run, ProblemCode::BadPart, request);
    return RequestResult::BadPart;
  }
  DebugLog(run, Format("Request : File Name %s Part %s\n", parsed.name.c_str(), parsed.part.c_str()));

  // The look-up takes a plain name only: a path or device never reaches a folder.
  const ListedFile found = FindListedFile(run, parsed.name);
  switch (found.outcome) {
    case ListedFile::Outcome::NoCatalogue:
      DoError(run, ProblemCode::CatalogueMissing, request);
      return RequestResult::NoCatalogue;
    case ListedFile::Outcome::NotListed:
      DoError(run, ProblemCode::UnknownFile, request);
      return RequestResult::NotFound;
    case ListedFile::Outcome::ListedMissing:
      DoError(run, ProblemCode::FileMissing, request);
      return RequestResult::FileMissing;
    case ListedFile::Outcome::Found:
      break;
  }
  const bool binary = found.inHtmlFolder || IsBinaryFile(run.Os(), found.path);
  DebugLog(run, Format("** Found it! **\nIts a %s file!!!\n", binary ? "BINARY" : "TEXT"));

  if (!binary) return DoSendText(run, found.path);
  const bool whole = parsed.part == kAllParts;
  if (whole && !run.homeBbs) {
    std::unique_ptr<File> file = run.Os().Open(found.path, FileMode::Read);
    const std::int64_t size = file ? file->Size() : -1;
    if (size > run.settings.maxBinarySize) {
      SendTooBig(run, parsed.name);
      return RequestResult::TooBig;
    }
  }
  if (QueueSevenPlusParts(run, found.path, parsed.name, parsed.part) == 0) {
    DoError(run, ProblemCode::BadPart, request);
    return RequestResult::BadPart;
  }
  if (whole && !run.requestAckSent) SendRequestAck(run);
  return RequestResult::Sent;
}
