#include "ostrel/requests/language_file.h"

#include <memory>

#include "common/hex_time.h"
#include "common/memory_file.h"
#include "common/message_id.h"
#include "common/settings_reader.h"
#include "common/text_util.h"

namespace {

const ServerProgram kOstrel = ServerProgram::Ostrel;

std::string FooterFor(const RunContext& run) { return Footer(kOstrel, run.settings.longFooter); }

// The operator note of codes 2 and 4: the reply's hexadecimal name in the
// incoming folder; a file already there is never overwritten, the note
// takes the next free value instead.
void WriteProblemNote(RunContext& run, HexTime replyValue, const std::string& text) {
  HexTime value = replyValue;
  while (run.Os().Exists(run.env.receiveFolder + HexName(value) + ".txt")) ++value;
  TextFile note;
  if (!note.Open(run.Os(), run.env.receiveFolder + HexName(value) + ".txt", FileMode::Write)) return;
  note.Write(NoteHead(run.header.to) + "Pellix Problem report\n" + text + FooterFor(run));
  note.Close();
  ++run.notesPlaced;
}

}  // namespace

void OpenLanguageFile(RunContext& run) {
  const std::string& name = run.settings.languageFile;
  if (!name.empty() &&
      run.languageFileHandle.Open(run.Os(), run.env.serverFolder + "\\" + name, FileMode::Read))
    return;
  run.languageFileHandle.Attach(std::make_unique<MemoryFile>(kBuiltInLanguageFile));
  run.languageFallbackReason = name.empty() ? "no language file named in Ostrel.ini"
                                            : "language file " + name + " can't be read";
}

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
  const std::string subject = ReadLangText(run, section, "Ostrel " + section);
  DebugLog(run, Format("Read %s\n", subject.c_str()));
  out.Write(Format("P\n%s\n%s\n%s\n%s\n\n", run.header.from.c_str(), run.header.fromBbs.c_str(),
                   subject.c_str(), run.bid.c_str()));
  const int lines = ReadIntSetting(run.languageFileHandle);
  for (int i = 0; i < lines; ++i) out.Write(ReadLangValue(run, "") + "\n");
}

void DoError(RunContext& run, ProblemCode code, const std::string& request) {
  SetStatusLabel(run, "Do Error");
  FreeName name = FindFreeName(run, run.env.sendFolder, NameForm::SixtyStep);
  TextFile reply;
  if (!reply.Open(run.Os(), name.path, FileMode::Write)) return;
  switch (code) {
    case ProblemCode::UnknownFile: {
      ReadLangFile(run, "what", reply);
      IncBid(run);
      const std::string label = ReadLangValue(run, "");
      reply.Write(Format("%s:-'%s'\n\n", label.c_str(), request.c_str()) + FooterFor(run));
      break;
    }
    case ProblemCode::CatalogueMissing:
    case ProblemCode::FileMissing: {
      const bool catalogue = code == ProblemCode::CatalogueMissing;
      ReadLangFile(run, catalogue ? "dirmissing" : "filemissing", reply);
      IncBid(run);
      reply.Write(FooterFor(run));
      reply.Close();
      const std::string note = ReadLangValue(run, "");
      WriteProblemNote(run, name.value, note + (catalogue ? "\n\n" : "\n"));
      break;
    }
    case ProblemCode::BadPart:
      ReadLangFile(run, "dirmissing", reply);
      IncBid(run);
      reply.Write(FooterFor(run));
      break;
    case ProblemCode::TooManyRequests:
      reply.Write(Format("P\n%s\n%s\nToo many files requested!!\n%s\n\n", run.header.from.c_str(),
                         run.header.fromBbs.c_str(), run.bid.c_str()));
      IncBid(run);
      reply.Write(Format("\nSorry you have requested TOO MANY FILES this month\n"
                         "The MAXIMUM number of files that can be requested in any ONE month is "
                         "%d\n\n",
                         static_cast<int>(kMaxRequests)) +
                  FooterFor(run));
      break;
  }
  reply.Close();
}

void DoSendHow(RunContext& run) {
  GetHexTime(run);
  SetStatusLabel(run, "Do Send How");
  FreeName name = FindFreeName(run, run.env.sendFolder, NameForm::SixtyStep);
  TextFile reply;
  if (!reply.Open(run.Os(), name.path, FileMode::Write)) return;
  ReadLangFile(run, "how", reply);
  IncBid(run);
  reply.Write(FooterFor(run));
  reply.Close();
}
