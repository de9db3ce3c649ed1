// A received message's header and lines, read as every server reads them:
// ReadMessageHeader over the first five lines, then the rest line by line
// with the host's line rules. Checks what the servers rely on: a header
// field is one line of at most 99 characters without its line end, a line
// ends only at its end, and the lines read, with CR LF taken for LF, are
// the file's bytes in order, each starting where the last one stopped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/memory_file.h"
#include "common/message_files.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "message header: %s\n", what);
  std::abort();
}

std::string CrLfAsLf(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TextFile message;
  message.Attach(std::make_unique<MemoryFile>(bytes));
  MessageHeader header;
  ReadMessageHeader(message, header);
  for (const std::string* field : {&header.to, &header.from, &header.fromBbs, &header.subject}) {
    Check(field->size() <= 99, "a header field is longer than 99 characters");
    Check(field->find('\n') == std::string::npos, "a header field holds a line end");
  }

  // The whole file again, in lines of a width the input's size chooses.
  message.Seek(0);
  const std::size_t width = size % 7 == 0 ? 1 : size % 200 + 1;
  std::string all;
  std::string line;
  std::int64_t position = 0;
  while (message.ReadLine(line, width)) {
    Check(line.size() <= width, "a line is longer than asked for");
    Check(line.find('\n') == std::string::npos || line.find('\n') == line.size() - 1,
          "a line end inside a line");
    all += line;
    const std::int64_t now = message.Tell();
    Check(now > position && now <= static_cast<std::int64_t>(size), "a line read from nowhere");
    position = now;
  }
  Check(!message.Failed(), "reading memory failed");
  Check(position == static_cast<std::int64_t>(size), "the lines stop before the end");
  Check(all == CrLfAsLf(bytes), "the lines are not the file's bytes");
  return 0;
}
