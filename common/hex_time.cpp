#include "common/hex_time.h"

#include <cstdint>

#include "common/text_util.h"

namespace {
constexpr std::int64_t kDay = 86400;
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
}  // namespace

HexTime HexTimeOf(const LocalTime& time) {
  std::int64_t years = time.year - 1980;
  if (years < 0) return 0;
  int month = time.month < 1 ? 1 : (time.month > 12 ? 12 : time.month);
  std::int64_t t = years * 365 * kDay;
  t += kDaysBeforeMonth[month - 1] * kDay;
  t += (time.day - 1) * kDay + time.hour * 3600 + time.minute * 60 + time.second;
  t += ((years + 3) / 4) * kDay;  // leap days of the years before this one
  if (years % 4 == 0 && month >= 3) t += kDay;
  if (t < 0) return 0;
  if (t > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<HexTime>(t);
}

LocalTime LocalTimeOfHexTime(HexTime value) {
  LocalTime time;
  std::int64_t days = value / kDay;
  const std::int64_t seconds = value % kDay;
  time.hour = static_cast<int>(seconds / 3600);
  time.minute = static_cast<int>(seconds % 3600 / 60);
  time.second = static_cast<int>(seconds % 60);
  constexpr std::int64_t kFourYears = 4 * 365 + 1;  // from a leap year on
  int year = 1980 + static_cast<int>(days / kFourYears) * 4;
  days %= kFourYears;
  for (;;) {
    const std::int64_t inYear = year % 4 == 0 ? 366 : 365;
    if (days < inYear) break;
    days -= inYear;
    ++year;
  }
  const bool leap = year % 4 == 0;
  int month = 12;
  while (kDaysBeforeMonth[month - 1] + (leap && month >= 3 ? 1 : 0) > days) --month;
  time.year = year;
  time.month = month;
  time.day = static_cast<int>(days - kDaysBeforeMonth[month - 1] - (leap && month >= 3 ? 1 : 0)) + 1;
  return time;
}

HexTime GetHexTime(ServerRun& run) {
  SetStatusLabel(run, "Get Hex Time");
  return HexTimeOf(run.platform->Now());
}

std::string HexName(HexTime value) { return Format("%lx", static_cast<unsigned long>(value)); }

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
