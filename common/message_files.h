// The message files the servers read and write: the header of a received
// personal message, and the head of an operator notice. Record headers (P
// for a message to send, N for an operator notice) are written by each
// writer with its own subject form; each server ends its texts with its
// own footers.
#pragma once

#include <string>

#include "platform/text_file.h"

struct MessageHeader {
  std::string to;       // recipient's callsign
  std::string from;     // sender's callsign
  std::string fromBbs;  // sender's BBS (routing path)
  std::string subject;
};

// Reads lines 1 to 5 of a received message (each at most 99 characters,
// without its line end) and leaves the file at line 6. Line 1 is not used.
void ReadMessageHeader(TextFile& message, MessageHeader& header);

// The four lines that open every operator notice: "N", the recipient,
// "SYSTEM" and an empty line; the subject and body follow.
std::string NoteHead(const std::string& recipient);
