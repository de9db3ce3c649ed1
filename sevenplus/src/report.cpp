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

bool Report::Start(bool toFile) {
  toStdout_ = !toFile;
  if (toFile) {
    file_.reset(os::Open("7plus.out", "wb"));
    if (!file_) return false;
  }
  Line();
  Line("[7PLUS 2.2 engine of the Kestrum mail servers]");
  return true;
}

void Report::Raw(std::string_view text) {
  if (text.empty()) return;
  if (file_) {
    if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size()) ok_ = false;
  } else if (toStdout_) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}

// The servers take the decoded file's name from a success line, so
// 7plus.out is flushed at once. If the line or anything before it did not
// land, 7plus.out is emptied, so that no piece of the line stays behind to
// be read as a success.
bool Report::Success(std::string_view text) {
  Line(text);
  if (!file_) return true;
  if (std::fflush(file_.get()) == 0 && ok_) return true;
  file_.reset();  // closed before it is emptied: nothing it holds lands later
  file_.reset(os::Open("7plus.out", "wb"));
  ok_ = false;
  return false;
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
