#include "ostrel/run/daily_quota.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/complete_file.h"
#include "common/failure.h"
#include "common/text_util.h"

namespace {

constexpr std::size_t kRecordSize = 14;

std::string SendBinPath(const RunContext& run) { return run.env.serverFolder + "\\send.bin"; }

void PutInt32(unsigned char* at, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t GetInt32(const unsigned char* at) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

QuotaReadOutcome ReadQuotaRecord(Platform& platform, const std::string& path, QuotaRecord& record) {
  std::unique_ptr<File> file = platform.Open(path, FileMode::Read);
  if (!file) return QuotaReadOutcome::Missing;
  unsigned char bytes[kRecordSize];
  std::size_t have = 0;
  while (have < kRecordSize) {
    std::size_t got = 0;
    if (!file->Read(bytes + have, kRecordSize - have, got) || got == 0) break;
    have += got;
  }
  file.reset();  // only read: its close says nothing more
  if (have < kRecordSize) return QuotaReadOutcome::Short;
  record.year = GetInt32(bytes);
  record.day = bytes[4];
  record.month = bytes[5];
  record.sentToday = GetInt32(bytes + 6);
  record.waitingParts = GetInt32(bytes + 10);
  return QuotaReadOutcome::Read;
}

bool QuotaCountsInRange(const QuotaRecord& record) {
  const auto inRange = [](std::int32_t count) { return count >= 0 && count <= kMaxQuotaCount; };
  return inRange(record.sentToday) && inRange(record.waitingParts);
}

void RollQuotaRecordOver(QuotaRecord& record, const LocalTime& today, int dailyPartLimit) {
  if (record.year == today.year && record.month == today.month && record.day == today.day) return;
  // Another day, earlier or later: one day's allowance moves from waiting
  // to sent, however many days have passed.
  const std::int32_t waiting = record.waitingParts;
  record.waitingParts = waiting - dailyPartLimit;
  if (record.waitingParts < 0) {
    record.waitingParts = 0;
    record.sentToday = waiting;
  } else {
    record.sentToday = dailyPartLimit;
  }
}

namespace {

// Replaces send.bin with the record; the old file stays whole until the new
// one is complete and on the disk. A send.bin that holds the record already
// is left as it is: writing the same bytes again would change nothing but
// cost a write to the disk. False when it could not be written.
bool WriteRecord(RunContext& run, const std::string& path, const QuotaRecord& record) {
  unsigned char bytes[kRecordSize];
  PutInt32(bytes, record.year);
  bytes[4] = static_cast<unsigned char>(record.day);
  bytes[5] = static_cast<unsigned char>(record.month);
  PutInt32(bytes + 6, record.sentToday);
  PutInt32(bytes + 10, record.waitingParts);
  if (std::unique_ptr<File> old = run.Os().Open(path, FileMode::Read)) {
    unsigned char held[kRecordSize + 1];
    std::size_t got = 0;
    if (old->Read(held, sizeof held, got) && got == kRecordSize && std::memcmp(held, bytes, kRecordSize) == 0)
      return true;
  }
  CompleteFile file;
  if (!file.Open(run.Os(), path, run.record.WorkPathFor(path))) return false;
  file.Text().WriteRaw(bytes, kRecordSize);
  return file.Commit();
}

void DateRecord(QuotaRecord& record, const LocalTime& today) {
  record.year = today.year;
  record.day = today.day;
  record.month = today.month;
}

// The counts of a step of the record, or false when it is not done yet.
bool RecordedCounts(RunContext& run, int step) {
  const RecordEntry* entry = run.record.Find(step, "quota");
  if (!entry || !entry->done) return false;
  run.sentToday = ParseLeadingInt(entry->Field(0));
  run.waitingParts = ParseLeadingInt(entry->Field(1));
  return true;
}

void RecordCounts(RunContext& run, int step) {
  run.record.Note(step, true, "quota", {std::to_string(run.sentToday), std::to_string(run.waitingParts)});
}

}  // namespace

// A run cut short and run again counts from the record it read then: the
// parts it placed before are in send.bin only once.
void QuotaStartOfRun(RunContext& run) {
  const int step = run.record.Next();
  if (RecordedCounts(run, step)) return;
  const LocalTime today = run.Os().Now();
  const std::string path = SendBinPath(run);
  const int limit = run.settings.dailyPartLimit;
  QuotaRecord record;
  switch (ReadQuotaRecord(run.Os(), path, record)) {
    case QuotaReadOutcome::Missing:
      break;
    case QuotaReadOutcome::Short:
      // Counts that can't be read are no counts: the day starts afresh.
      record = QuotaRecord{};
      run.quotaProblem += path + " holds less than a whole record: the part counts start again from 0\n";
      break;
    case QuotaReadOutcome::Read:
      if (!QuotaCountsInRange(record)) {
        run.quotaProblem += Format("%s counts %d parts sent and %d waiting, beyond 0 to %d: the record is damaged, "
                                   "the part counts start again from 0\n",
                                   path.c_str(), record.sentToday, record.waitingParts, kMaxQuotaCount);
        record = QuotaRecord{};
        break;
      }
      RollQuotaRecordOver(record, today, limit);
      break;
  }
  DateRecord(record, today);
  if (!WriteRecord(run, path, record))
    run.quotaProblem += "Couldn't write " + path + " at the start of the run: it still holds its earlier record\n";
  run.sentToday = record.sentToday;
  run.waitingParts = record.waitingParts;
  RecordCounts(run, step);
}

void QuotaEndOfRun(RunContext& run) {
  if (run.homeBbs) return;  // parts to a home BBS are not counted
  const int step = run.record.Next();
  if (RecordedCounts(run, step)) return;
  const int limit = run.settings.dailyPartLimit;
  QuotaRecord record;
  // A run that passed midnight dates the record to the new day as it is.
  DateRecord(record, run.Os().Now());
  // Wide enough that no sum overflows, whatever the run was handed.
  std::int64_t sent = run.sentToday;
  std::int64_t waiting = run.waitingParts;
  if (sent < limit) {
    sent += run.partsAddedThisRun;
    if (sent > limit) {
      waiting += sent - limit;
      sent = limit;
    }
  } else {
    waiting += run.partsAddedThisRun;
  }
  if (waiting > kMaxQuotaCount) {
    DebugLog(run, Format("More than %d parts would wait: the rest are not counted\n", kMaxQuotaCount));
    waiting = kMaxQuotaCount;
  }
  record.sentToday = static_cast<std::int32_t>(std::clamp<std::int64_t>(sent, 0, kMaxQuotaCount));
  record.waitingParts = static_cast<std::int32_t>(std::max<std::int64_t>(waiting, 0));
  run.sentToday = record.sentToday;
  run.waitingParts = record.waitingParts;
  if (!WriteRecord(run, SendBinPath(run), record))
    DebugLog(run, Format("Couldn't write %s: the %d parts queued in this run are not counted\n",
                         SendBinPath(run).c_str(), run.partsAddedThisRun) +
                      ReasonLine());
  RecordCounts(run, step);
}
