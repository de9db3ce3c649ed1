#include "common/message_id.h"

#include <cctype>

#include "common/complete_file.h"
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
}

void WriteRunReport(ServerRun& run, const std::string& reportPath, const std::string& failureText) {
  CompleteFile report;
  if (report.Open(*run.platform, reportPath, CompleteFile::Kind::Replacing)) {
    report.Write(Format("%d\n%d\n", run.notesPlaced, run.idsUsed));
    if (report.Commit()) return;
  }
  // The previous run's report must not be read as this run's.
  run.platform->Delete(reportPath);
  run.platform->ShowMessageBox(failureText, "Bad File", BoxIcon::None);
}
