#include "common/message_id.h"

#include <algorithm>
#include <cctype>

#include "common/complete_file.h"
#include "common/failure.h"
#include "common/text_util.h"
#include "platform/text_file.h"

std::string NextBid(const std::string& bid) {
  std::string next = bid;
  if (next.size() < 2) next.resize(2, ' ');
  next[0] = 'K';
  next[1] = 'R';
  std::size_t end = 2;
  long long number = 0;
  for (; end < next.size() && std::isdigit(static_cast<unsigned char>(next[end])); ++end) {
    number = number * 10 + (next[end] - '0');
    if (number > 99999) number = 99999;  // saturate: only "above 9999" matters
  }
  if (number > 9999) {
    // Five or more significant digits can't be followed in four places:
    // start again at 0001 and drop the digits the old number used.
    return "KR0001" + next.substr(end);
  }
  long long following = number == 9999 ? 1 : number + 1;
  if (next.size() < 6) next.resize(6, ' ');
  next.replace(2, 4, Format("%04lld", following));
  return next;
}

void IncBid(ServerRun& run) {
  SetStatusLabel(run, "Inc BID");
  run.bid = NextBid(run.bid);
  ++run.idsUsed;
  UpdateRunReport(run);
}

namespace {

// Writes the report with what this run adds to what the host already read.
bool PutRunReport(ServerRun& run) {
  const int notes = std::max(0, run.notesPlaced - run.notesReportedBefore);
  const int ids = std::max(0, run.idsUsed - run.idsReportedBefore);
  CompleteFile report;
  if (!report.Open(*run.platform, run.reportPath, run.record.WorkPathFor(run.reportPath))) return false;
  report.Write(Format("%d\n%d\n", notes, ids));
  // A report of nothing says what no report says, should it come back
  // empty after a power cut: it need not wait for the disk.
  if (!report.Commit(notes > 0 || ids > 0)) return false;
  run.notesInReport = notes;
  run.idsInReport = ids;
  run.reportOnDisk = true;
  return true;
}

}  // namespace

void UpdateRunReport(ServerRun& run) {
  if (run.reportPath.empty() || run.holdReport) return;
  if (std::max(0, run.notesPlaced - run.notesReportedBefore) == run.notesInReport &&
      std::max(0, run.idsUsed - run.idsReportedBefore) == run.idsInReport)
    return;
  PutRunReport(run);
}

void WriteRunReport(ServerRun& run) {
  if (run.reportPath.empty()) return;
  const bool current = run.reportOnDisk &&
                       std::max(0, run.notesPlaced - run.notesReportedBefore) == run.notesInReport &&
                       std::max(0, run.idsUsed - run.idsReportedBefore) == run.idsInReport;
  if (current || PutRunReport(run)) return;
  const std::string stays = RemoveEarlierReport(*run.platform, run.reportPath);
  if (!stays.empty()) run.Log(stays);
  run.platform->ShowMessageBox(run.reportFailure, "Bad File", BoxIcon::None);
}

std::string RemoveEarlierReport(Platform& platform, const std::string& path) {
  // Gone for good before the run goes on: after a power cut the host must
  // not read it again as the next run's.
  if (platform.Delete(path)) {
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    if (platform.SyncFolder(folder)) return std::string();
    return "Couldn't put the removal of " + path + " on the disk: the host may read the earlier run's report\n" +
           ReasonLine();
  }
  if (!platform.Exists(path)) return std::string();
  return "Couldn't delete " + path + ": the host may read the earlier run's report\n" + ReasonLine();
}

bool ReadRunReport(Platform& platform, const std::string& path, int& notes, int& ids) {
  TextFile report;
  std::string first, second;
  if (!report.Open(platform, path, FileMode::Read) || !report.ReadLine(first) || !report.ReadLine(second))
    return false;
  notes = ParseLeadingInt(first);
  ids = ParseLeadingInt(second);
  return true;
}
