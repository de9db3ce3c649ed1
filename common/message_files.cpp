#include "common/message_files.h"

#include "common/text_util.h"

void ReadMessageHeader(TextFile& message, MessageHeader& header) {
  std::string line;
  message.ReadLine(line);  // kind of message
  std::string* const fields[] = {&header.to, &header.from, &header.fromBbs, &header.subject};
  for (std::string* field : fields) {
    line.clear();
    message.ReadLine(line);
    StripLineEnd(line);
    *field = line;
  }
}

std::string ShortFooter(ServerProgram program) {
  return program == ServerProgram::Ostrel
             ? "This file was generated automatically by OSTREL Ver 2.2R (32Bit)\n"
             : "This file was generated automatically by TAMSEL Ver 20.R (32Bit)\n";
}

std::string LongFooter(ServerProgram program) {
  return ShortFooter(program) +
         (program == ServerProgram::Ostrel
              ? "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n"
              : "Tamsel is a free 7PLUS and correction server for Kestrum bulletins, by the Ostrel "
                "authors.\n");
}

std::string NoteHead(const std::string& recipient) { return "N\n" + recipient + "\nSYSTEM\n\n"; }
