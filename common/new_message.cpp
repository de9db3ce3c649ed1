#include "common/new_message.h"

namespace {
// Names another program takes while we look: a bound, not an expectation.
constexpr int kCreateTries = 100;
}  // namespace

bool NewMessage::Create(ServerRun& run, const std::string& folder, NameForm form,
                        NameExtensions tested, const char* extension) {
  run_ = &run;
  for (int tries = 0; tries < kCreateTries; ++tries) {
    name_ = FindFreeName(run, folder, form, tested, extension);
    if (file_.Open(*run.platform, name_.path, CompleteFile::Kind::New)) return true;
    // Taken since the search looked: the next search moves past it.
    if (!run.platform->Exists(name_.path)) return false;
  }
  return false;
}

bool NewMessage::Finish() {
  if (!run_ || !file_.Commit()) return false;
  NoteNameTaken(*run_, name_);
  return true;
}
