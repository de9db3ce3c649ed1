// The daily part quota kept in send.bin across runs: how many 7PLUS parts
// count as sent on the record's day and how many wait for later days.
#pragma once

#include <cstdint>
#include <string>

#include "ostrel/state/ostrel_settings.h"
#include "ostrel/state/run_context.h"

// send.bin: year (int32), day (byte), month (byte), sentToday (int32),
// waitingParts (int32), little-endian and unaligned, 14 bytes in all.
struct QuotaRecord {
  std::int32_t year = 0;
  int day = 0;
  int month = 0;
  std::int32_t sentToday = 0;
  std::int32_t waitingParts = 0;
};

enum class QuotaReadOutcome { Read, Missing, Short };

// The most parts send.bin can count as sent or waiting: a year at the
// largest daily limit. A record beyond it (or below 0) is damaged; the
// counts a run writes are kept within it.
constexpr std::int32_t kMaxQuotaCount = 366 * kMaxDailyParts;
bool QuotaCountsInRange(const QuotaRecord& record);

// The record as send.bin holds it. A file that ends (or can't be read)
// before 14 bytes holds no record.
[[nodiscard]] QuotaReadOutcome ReadQuotaRecord(Platform& platform, const std::string& path, QuotaRecord& record);

// The record as a run that starts on `today` takes it: one of another day
// moves one day's allowance from waiting to sent, however many days have
// passed. The date is left as it was.
void RollQuotaRecordOver(QuotaRecord& record, const LocalTime& today, int dailyPartLimit);

// Reads send.bin, rolls it over to today and writes it back; sets the
// run's sentToday and waitingParts. A missing send.bin, one shorter than
// its 14 bytes, or one whose counts lie outside 0 to kMaxQuotaCount starts
// today with no parts. Runs before the debug log is open: what went wrong
// is kept in run.quotaProblem for the log.
void QuotaStartOfRun(RunContext& run);
// Adds the parts queued this run and writes send.bin dated today; does
// nothing for a sender at a home BBS. Parts beyond kMaxQuotaCount waiting
// are not counted (the debug log says so). A send.bin that can't be written
// keeps its earlier record and the debug log says so.
void QuotaEndOfRun(RunContext& run);
