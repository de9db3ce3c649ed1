// Today's part quota as the next run will take it from send.bin, and the
// part messages already dated for later days in the outgoing folder (their
// names are the times the host sends them at).
#include <cstdlib>

#include "common/hex_time.h"
#include "common/station_check/receiving_now.h"
#include "common/text_util.h"
#include "common/time_text.h"
#include "ostrel/check/check_steps.h"
#include "ostrel/run/daily_quota.h"

namespace {

std::string ShownDay(const LocalTime& day) {
  return Format("%d %s %d", day.day, MonthAbbreviation(day.month), day.year);
}

// The messages in the folder whose names date them after now: how many,
// and the latest.
void DatedForLater(Platform& station, CheckReport& report, std::string sendFolder, const LocalTime& now) {
  if (!sendFolder.empty() && sendFolder.back() == '\\') sendFolder.pop_back();
  const HexTime current = HexTimeOf(now);
  int later = 0;
  HexTime last = 0;
  for (const FolderEntry& entry : station.ListFolder(sendFolder, "*.*")) {
    const std::size_t dot = entry.name.find('.');
    if (entry.isFolder || dot == 0 || dot > 8 || entry.name.find_first_not_of("0123456789abcdefABCDEF") != dot)
      continue;
    const HexTime value = static_cast<HexTime>(std::strtoul(entry.name.substr(0, dot).c_str(), nullptr, 16));
    if (value <= current) continue;
    ++later;
    if (value > last) last = value;
  }
  if (later == 0)
    report.Note("Messages in " + sendFolder + " dated for later: none.");
  else
    report.Note(Format("Messages in %s dated for later: %d, the last for %s.", sendFolder.c_str(), later,
                       ShownTime(LocalTimeOfHexTime(last)).c_str()));
}

}  // namespace

void ReportQuotaNow(Platform& station, CheckReport& report, const HostEnvironment& env,
                    const OstrelSettings& settings, const LocalTime& now) {
  const std::string path = env.serverFolder + "\\send.bin";
  QuotaRecord record;
  switch (ReadQuotaRecord(station, path, record)) {
    case QuotaReadOutcome::Missing:
      report.Note("Today's part quota: no part has been counted yet (" + path + " is made by the first run).");
      DatedForLater(station, report, env.sendFolder, now);
      return;
    case QuotaReadOutcome::Short:
      report.Problem(path + " holds less than a whole record (14 bytes).",
                     "The next run counts the parts sent today and waiting from 0: parts already "
                     "dated for later days are not counted, and the next files may go out sooner "
                     "than the daily part limit allows.",
                     "Nothing needs doing if no parts wait; otherwise delete it now and let the "
                     "quota start afresh.");
      DatedForLater(station, report, env.sendFolder, now);
      return;
    case QuotaReadOutcome::Read:
      break;
  }
  // Counts a run never writes: the next run starts the quota afresh.
  if (!QuotaCountsInRange(record)) {
    report.Problem(Format("%s holds counts no run makes: %d parts sent, %d waiting.", path.c_str(),
                          record.sentToday, record.waitingParts),
                   "The next run counts the parts sent today and waiting from 0: parts already "
                   "dated for later days are not counted, and the next files may go out sooner "
                   "than the daily part limit allows.",
                   "Delete " + path + "; the next run starts the quota afresh.");
    DatedForLater(station, report, env.sendFolder, now);
    return;
  }
  RollQuotaRecordOver(record, now, settings.dailyPartLimit);
  std::string when = "none wait";
  if (record.waitingParts > 0) {
    // The part numbered n of the day's count goes out n / limit days on.
    const int days = (record.sentToday + record.waitingParts - 1) / settings.dailyPartLimit;
    const LocalTime last = LocalTimeOfHexTime(HexTimeOf(now) + static_cast<HexTime>(days) * 86400);
    when = "the last waiting part goes out on " + ShownDay(last);
  }
  report.Note(Format("Today's part quota: %d part%s sent today, %d waiting for later days, at most %d "
                     "a day; %s.",
                     record.sentToday, record.sentToday == 1 ? "" : "s", record.waitingParts,
                     settings.dailyPartLimit, when.c_str()));
  DatedForLater(station, report, env.sendFolder, now);
}
