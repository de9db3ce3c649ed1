#include "common/new_message.h"

#include <cstdlib>

namespace {
// Names another program takes while we look: a bound, not an expectation.
constexpr int kPlaceTries = 100;
}  // namespace

bool NewMessage::Create(ServerRun& run, const std::string& folder, NameForm form, NameExtensions tested,
                        const char* extension) {
  run_ = &run;
  folder_ = folder;
  form_ = form;
  tested_ = tested;
  extension_ = extension;
  name_ = FreeName{};
  notPlaced_ = false;
  return file_.Begin(run);
}

bool NewMessage::Finish() {
  if (!run_) return false;
  if (file_.Replayed()) {
    // Placed by an earlier run of this message: the names after it follow
    // from it as they did then.
    const std::vector<std::string>& recorded = file_.Recorded();
    name_.path = recorded.empty() ? std::string() : recorded[0];
    name_.value = recorded.size() > 1 ? static_cast<HexTime>(std::strtoul(recorded[1].c_str(), nullptr, 16)) : 0;
    name_.folder = folder_;
    name_.tested = tested_;
    name_.first = name_.value;
    name_.step = form_ == NameForm::SixtyStep || form_ == NameForm::SixtyAfterLast ? 60 : 1;
    run_->lastUsedHexTime = name_.value;
    NoteNameTaken(*run_, name_);
    return true;
  }
  if (!file_.Seal()) return false;
  notPlaced_ = true;
  for (int tries = 0; tries < kPlaceTries; ++tries) {
    name_ = FindFreeName(*run_, folder_, form_, tested_, extension_);
    switch (file_.PlaceAt(name_.path, {HexName(name_.value)})) {
      case PlaceOutcome::Placed:
        NoteNameTaken(*run_, name_);
        notPlaced_ = false;
        return true;
      case PlaceOutcome::Taken:
        // Taken since the search looked (or the search could not see it):
        // the next search passes over it without asking the disk again.
        NoteNameTaken(*run_, name_);
        continue;
      case PlaceOutcome::Failed:
        file_.Abandon();
        return false;
    }
  }
  file_.Abandon();
  return false;
}
