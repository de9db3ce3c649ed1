/*
 * Reads the header lines of a received message into named fields and builds the opening lines of
 * an operator notice.
 */
#include "common/message_files.h"

#include "common/text_util.h"

void ReadMessageHeader(TextFile& message, MessageHeader& header) {
  std::string line;
  message.ReadLine(line);  // kind of message
  std::string* const fields[] = {&header.to, &header.from, &header.fromBbs, &header.subject};
  for (std::string* field : fields) {
    // The line is cleared before each read, so no field starts from the text of the line before
    // it.
    line.clear();
    message.ReadLine(line);
    StripLineEnd(line);
    *field = line;
  }
}

std::string NoteHead(const std::string& recipient) { return "N\n" + recipient + "\nSYSTEM\n\n"; }
