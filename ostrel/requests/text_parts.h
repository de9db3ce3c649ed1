// What the text and listing senders share: messages to the requester that
// carry a text, cut after the line that reaches each part's limit.
#pragma once

#include <functional>
#include <string>

#include "common/new_message.h"
#include "ostrel/state/run_context.h"

// The slack a text may run over the part size before it is cut.
constexpr int kTextPartSlack = 500;

// A message of such a sender: created in the send folder with the form of
// its writer, the record header written and the id advanced once it is whole.
class TextPartMessage {
 public:
  bool Create(RunContext& run, NameForm form);
  void Write(const std::string& text) { message_.Write(text); }
  TextFile& Text() { return message_.Text(); }
  // Closes the message; false (and the message removed) when it isn't whole.
  bool Finish(RunContext& run);
  // Removes the message: what belongs in it could not be had.
  void Abandon() { message_.Abandon(); }

 private:
  NewMessage message_;
};

// Copies lines from `source` into `out` up to and including the first line
// whose end lies at or past `limit` bytes of the source (counted as stored);
// with no limit (-1), to the end. False when the source can't be read.
bool CopyLinesUpTo(TextFile& source, std::int64_t limit, TextFile& out);
