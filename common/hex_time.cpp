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

HexTime GetHexTime(ServerRun& run) {
  SetStatusLabel(run, "Get Hex Time");
  return HexTimeOf(run.platform->Now());
}

std::string HexName(HexTime value) { return Format("%lx", static_cast<unsigned long>(value)); }

FreeName FindFreeName(ServerRun& run, const std::string& folder, NameForm form,
                      NameExtensions tested, const char* create) {
  HexTime candidate =
      form == NameForm::SixtyAfterLast ? run.lastUsedHexTime : HexTimeOf(run.platform->Now());
  for (;;) {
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
    run.lastUsedHexTime = candidate;
    std::string stem = folder + HexName(candidate);
    if (tested == NameExtensions::SrvThenTxt && run.platform->Exists(stem + ".srv")) continue;
    if (run.platform->Exists(stem + ".txt")) continue;
    return FreeName{candidate, stem + create};
  }
}
