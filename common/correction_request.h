// What both servers do when the 7PLUS engine, decoding a received part,
// wrote an error report because lines are missing: the operator gets a
// note, the sender a request for a correction file that carries the
// report, and the 7PLUS log a line. The received part and the report go
// only once the request carries the report (or when there is no one to
// send it to); otherwise they stay for the operator. Each server words and
// names its messages in CorrectionRequest.
#pragma once

#include <cstddef>
#include <string>

#include "common/free_name.h"
#include "common/server_run.h"

struct CorrectionRequest {
  std::string note;  // the operator's note, whole (head, text, footer)
  NameForm noteName = NameForm::SingleStep;
  bool toSender = true;  // false: the sender is no one to send a request to
  std::string head;      // the request's record header, "P\n<to>\n<bbs>\n<subject>\n<id>\n"
  std::string footer;    // after the report
  NameForm requestName = NameForm::SingleStep;
  NameExtensions tested = NameExtensions::Txt;
  std::string reportPath;  // the engine's error report
  std::string partPath;    // the received part
  std::size_t block = 0;   // the copy's block size
  std::string what;        // the file, in the debug log's line about a request not written
  std::string logLine;     // the 7PLUS log's line
};

// Writes the note and the request; false when either (as far as it is
// wanted) could not be written completely.
[[nodiscard]] bool RequestCorrectionFile(ServerRun& run, const CorrectionRequest& request);
