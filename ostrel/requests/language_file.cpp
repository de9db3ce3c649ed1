/*
 * Builds the replies a remote user reads, worded by the operator's language file or by the
 * built-in English texts, and writes operator notes about problems. OpenLanguageFile attaches one
 * handle for the run. The readers then take values from that handle's current position, so the
 * order of calls matters. ReadLangFile seeks a section, writes the record header and the body
 * lines. The next ReadLangValue then reads the value that follows those lines, which DoError uses
 * as a label or a note. FinishReply advances the id only for a reply written whole.
 */
#include "ostrel/requests/language_file.h"

#include <memory>

#include "common/failure.h"
#include "common/free_name.h"
#include "common/memory_file.h"
#include "common/message_id.h"
#include "common/new_message.h"
#include "common/placed_file.h"
#include "common/settings_reader.h"
#include "common/text_util.h"
#include "ostrel/state/footers.h"

namespace {

// The footer's form follows the longFooter setting of the run.
std::string FooterFor(const RunContext& run) { return OstrelFooter(run.settings.longFooter); }

// Closes a reply; its id counts only when it was written completely.
void FinishReply(RunContext& run, NewMessage& reply) {
  if (reply.Finish())
    IncBid(run);
  else
    DebugLog(run, "Couldn't write a reply for " + run.env.sendFolder + " completely\n" + ReasonLine());
}

}  // namespace

// The note is written and sealed completely before it gets a name. Only then is it placed, so a
// half-written note never appears under a note name.
void WriteOperatorNote(RunContext& run, HexTime value, const std::string& text) {
  PlacedFile note;
  if (!note.Begin(run)) {
    DebugLog(run, "Couldn't create a note for " + run.env.receiveFolder + "\n" + ReasonLine());
    return;
  }
  note.Write(NoteHead(run.header.to) + text + FooterFor(run));
  if (!note.Seal()) {
    DebugLog(run, "Couldn't write a note for " + run.env.receiveFolder + " completely\n" + ReasonLine());
    return;
  }
  // Never over a file of that name: the next free value.
  for (PlaceOutcome placed = PlaceOutcome::Taken; !note.Replayed() && placed != PlaceOutcome::Placed; ++value) {
    const std::string path = run.env.receiveFolder + HexName(value) + ".txt";
    placed = note.PlaceAt(path);
    if (placed == PlaceOutcome::Failed) {
      note.Abandon();
      DebugLog(run, "Couldn't put the note " + path + " in place\n" + ReasonLine());
      return;
    }
  }
  CountNote(run);
}

// An empty setting or a file that can't be opened attaches the built-in texts instead, and
// languageFallbackReason records which of the two happened.
void OpenLanguageFile(RunContext& run) {
  const std::string& name = run.settings.languageFile;
  if (!name.empty() &&
      run.languageFileHandle.Open(run.Os(), run.env.serverFolder + "\\" + name, FileMode::Read))
    return;
  run.languageFileHandle.Attach(std::make_unique<MemoryFile>(kBuiltInLanguageFile));
  run.languageFallbackReason = name.empty() ? "no language file named in Ostrel.ini"
                                            : "language file " + name + " can't be read";
}

// The value starts as the fallback and is replaced only by what ReadTextSetting reads at the
// handle's current position.
std::string ReadLangValue(RunContext& run, const std::string& fallback) {
  std::string value = fallback;
  ReadTextSetting(run.languageFileHandle, value);
  return value;
}

std::string ReadLangText(RunContext& run, const std::string& section, const std::string& fallback) {
  SeekSection(run.Os(), run.languageFileHandle, section);
  return ReadLangValue(run, fallback);
}

void ReadLangFile(RunContext& run, const std::string& section, TextFile& out) {
  SetStatusLabel(run, "Read Lang File");
  DebugLog(run, Format("Looking section %s\n", section.c_str()));
  // Without a subject value the section name serves, e.g. section "how" gives the subject "Ostrel
  // how".
  const std::string subject = ReadLangText(run, section, "Ostrel " + section);
  DebugLog(run, Format("Read %s\n", subject.c_str()));
  // The record header lines are "P", the requester, their BBS, the subject and the bid, then a
  // blank line.
  out.Write(Format("P\n%s\n%s\n%s\n%s\n\n", run.header.from.c_str(), run.header.fromBbs.c_str(),
                   subject.c_str(), run.bid.c_str()));
  WriteLangBody(run, section, out);
}

void WriteLangBody(RunContext& run, const std::string& section, TextFile& out) {
  // A "lines =" value larger than the section stops at the section's end:
  // the reply never grows past the text the operator wrote.
  const int lines = ReadIntSetting(run.languageFileHandle);
  // A count of zero or less writes no body lines.
  for (int i = 0; i < lines; ++i) {
    std::string value;
    if (!ReadTextSettingInSection(run.languageFileHandle, value)) {
      DebugLog(run, Format("Section %s has %d of its %d lines\n", section.c_str(), i, lines));
      break;
    }
    out.Write(value + "\n");
  }
}

void DoError(RunContext& run, ProblemCode code, const std::string& request) {
  SetStatusLabel(run, "Do Error");
  NewMessage reply;
  if (!reply.Create(run, run.env.sendFolder, NameForm::SixtyStep))
    DebugLog(run, "Couldn't create a reply in " + run.env.sendFolder + "\n" + ReasonLine());
  // The language file is read as if the reply were there, so that what
  // follows reads the same values.
  switch (code) {
    case ProblemCode::UnknownFile: {
      ReadLangFile(run, "what", reply.Text());
      // The value after the "what" body lines is the label, written as label:-'REQUEST'.
      const std::string label = ReadLangValue(run, "");
      reply.Write(Format("%s:-'%s'\n\n", label.c_str(), request.c_str()) + FooterFor(run));
      FinishReply(run, reply);
      break;
    }
    case ProblemCode::CatalogueMissing:
    case ProblemCode::FileMissing: {
      const bool catalogue = code == ProblemCode::CatalogueMissing;
      ReadLangFile(run, catalogue ? "dirmissing" : "filemissing", reply.Text());
      reply.Write(FooterFor(run));
      FinishReply(run, reply);
      // Read after the body lines, so it is the value that follows the section's text.
      const std::string note = ReadLangValue(run, "");
      // The reply's value, or now when there is no reply.
      WriteOperatorNote(run, reply.Name().path.empty() ? HexTimeOf(run.Os().Now()) : reply.Name().value,
                        "Pellix Problem report\n" + note + (catalogue ? "\n\n" : "\n"));
      break;
    }
    // A bad part is answered with the same "dirmissing" section as a missing catalogue.
    case ProblemCode::BadPart:
      ReadLangFile(run, "dirmissing", reply.Text());
      reply.Write(FooterFor(run));
      FinishReply(run, reply);
      break;
    // This reply takes no text from the language file: its subject and body are fixed English,
    // with kMaxRequests as the limit.
    case ProblemCode::TooManyRequests:
      reply.Write(Format("P\n%s\n%s\nToo many files requested!!\n%s\n\n", run.header.from.c_str(),
                         run.header.fromBbs.c_str(), run.bid.c_str()));
      reply.Write(Format("\nSorry you have requested TOO MANY FILES this month\n"
                         "The MAXIMUM number of files that can be requested in any ONE month is "
                         "%d\n\n",
                         static_cast<int>(kMaxRequests)) +
                  FooterFor(run));
      FinishReply(run, reply);
      break;
  }
}

void DoSendHow(RunContext& run) {
  GetHexTime(run);
  SetStatusLabel(run, "Do Send How");
  NewMessage reply;
  // Unlike DoError, nothing is written when the reply can't be created.
  if (!reply.Create(run, run.env.sendFolder, NameForm::SixtyStep)) {
    DebugLog(run, "Couldn't create a reply in " + run.env.sendFolder + "\n" + ReasonLine());
    return;
  }
  ReadLangFile(run, "how", reply.Text());
  reply.Write(FooterFor(run));
  FinishReply(run, reply);
}
