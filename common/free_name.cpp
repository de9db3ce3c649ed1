#include "common/free_name.h"

HexTime GetHexTime(ServerRun& run) {
  SetStatusLabel(run, "Get Hex Time");
  return HexTimeOf(run.platform->Now());
}

namespace {

HexTime StepOf(NameForm form) {
  return form == NameForm::SixtyStep || form == NameForm::SixtyAfterLast ? 60 : 1;
}

// True when this run already knows the candidate's names to be taken. A run
// of taken names that goes in the search's own steps is passed over whole:
// the candidate becomes its last value.
bool KnownTaken(const ServerRun& run, const std::string& folder, NameExtensions tested,
                HexTime step, HexTime& candidate) {
  for (const TakenNames& taken : run.takenNames) {
    if (taken.tested != static_cast<int>(tested) || taken.folder != folder) continue;
    if (candidate < taken.first || candidate > taken.last ||
        (candidate - taken.first) % taken.step != 0)
      continue;
    if (taken.step == step) candidate = taken.last;
    return true;
  }
  return false;
}

}  // namespace

FreeName FindFreeName(ServerRun& run, const std::string& folder, NameForm form,
                      NameExtensions tested, const char* create) {
  const HexTime step = StepOf(form);
  HexTime candidate =
      form == NameForm::SixtyAfterLast ? run.lastUsedHexTime : HexTimeOf(run.platform->Now());
  bool firstPass = true;
  HexTime first = 0;
  for (;;) {
    // After a taken candidate every form moves on by its step.
    switch (form) {
      case NameForm::SingleStep:
        if (candidate == run.lastUsedHexTime) candidate += 1;
        break;
      case NameForm::SixtyStep:
        if (candidate == run.lastUsedHexTime) candidate += 60;
        break;
      case NameForm::AfterLast:
        if (candidate <= run.lastUsedHexTime) candidate = run.lastUsedHexTime + 1;
        break;
      case NameForm::SixtyAfterLast:
        candidate += 60;
        break;
    }
    if (firstPass) {
      first = candidate;
      firstPass = false;
    }
    const bool known = KnownTaken(run, folder, tested, step, candidate);
    run.lastUsedHexTime = candidate;
    if (known) continue;
    std::string stem = folder + HexName(candidate);
    // A value is taken when either name exists. The .txt name is asked
    // first: in a walk past this run's own messages it is the one there, and
    // a name that is there costs less to find than one that isn't.
    if (run.platform->Exists(stem + ".txt")) continue;
    if (tested == NameExtensions::SrvThenTxt && run.platform->Exists(stem + ".srv")) continue;
    FreeName name;
    name.value = candidate;
    name.path = stem + create;
    name.folder = folder;
    name.tested = tested;
    name.first = first;
    name.step = step;
    return name;
  }
}

void NoteNameTaken(ServerRun& run, const FreeName& name) {
  const int tested = static_cast<int>(name.tested);
  for (TakenNames& taken : run.takenNames) {
    if (taken.tested != tested || taken.step != name.step || taken.folder != name.folder) continue;
    // The new run joins one it starts in or right after.
    if (name.first >= taken.first && name.first <= taken.last + taken.step &&
        (name.first - taken.first) % taken.step == 0) {
      if (name.value > taken.last) taken.last = name.value;
      return;
    }
  }
  run.takenNames.push_back({name.folder, tested, name.step, name.first, name.value});
}
