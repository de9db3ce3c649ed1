// The report file 7plus.out (or standard output without -Q): what a call
// did, in lines an operator reads and success lines the servers read.
#include <cstdarg>
#include <cstdio>

#include "engine_internal.h"

namespace sevenplus {

std::string Fmt(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(ap, format);
  std::vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

std::string Plural(long n, const char* one, const char* many) { return Fmt("%ld %s", n, n == 1 ? one : many); }

namespace {
const char kReportName[] = "7plus.out";
}

bool Report::Start(bool toFile) {
  toFile_ = toFile;
  text_.clear();
  successAt_ = std::string::npos;
  // An earlier call's report must not be read as this one's.
  if (toFile) os::RemoveBestEffort(kReportName);
  Line();
  Line("[7PLUS 2.2 engine of the Kestrum mail servers]");
  return true;
}

void Report::Raw(std::string_view text) {
  if (text.empty()) return;
  if (toFile_) {
    text_.append(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}

bool Report::Publish(bool sync) {
  if (!toFile_) return true;
  const std::string work = os::WorkPathOf(kReportName);
  FilePtr file(os::Open(work, "wb"));
  if (!file) return false;
  const bool written = std::fwrite(text_.data(), 1, text_.size(), file.get()) == text_.size();
  if (sync ? CloseSynced(file, written) && os::RenameSynced(work, kReportName)
           : CloseWritten(file, written) && os::Rename(work, kReportName))
    return true;
  os::RemoveBestEffort(work);
  return false;
}

// The servers take the decoded file's name from a success line.
bool Report::Success(std::string_view text) {
  successAt_ = text_.size();
  Line(text);
  // On the disk before the decoded file gets its name: a run after a power
  // cut finds the one with the other.
  if (Publish(true)) return true;
  Retract();
  return false;
}

void Report::Retract() {
  if (successAt_ == std::string::npos || successAt_ > text_.size()) return;
  text_.resize(successAt_);
  successAt_ = std::string::npos;
  if (toFile_ && !Publish(false)) os::RemoveBestEffort(kReportName);  // no success line may stay
}

void Report::Finish() {
  // The one result the engine sets aside on purpose: the call's result code
  // goes back whether the report lands or not (see Finish in the header).
  // A report that holds a success line replaces the one on the disk only
  // once it is on the disk itself: a power cut must not leave the decoded
  // file's name behind in an empty report.
  static_cast<void>(Publish(successAt_ != std::string::npos));
}

void Report::Line(std::string_view text) {
  Raw(text);
  Raw(os::kTextLineEnd);
}

void Report::Alert(std::string_view text) {
  Raw("\a");
  Line(text);
}

void Report::Section(std::string_view title) {
  Line();
  Line(Fmt("=== %.*s ===", static_cast<int>(title.size()), title.data()));
  Line();
}

}  // namespace sevenplus
