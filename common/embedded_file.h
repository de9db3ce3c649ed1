// Copies a file carried in a received message or bulletin (a 7PLUS part, a
// correction file, an error report) into the extract folder: from its
// marker line to the end of the message, then the server's trailer.
#pragma once

#include <optional>
#include <string>

#include "common/message_files.h"
#include "common/server_run.h"
#include "platform/text_file.h"

// The trailer a server writes after a file it copied out of a message,
// which names who sent it and marks the file as one a message carried:
// "Originator : CALL@BBS" after a personal message's, "Sender - CALL" after
// a bulletin's.
constexpr char kPersonalMailTrailer[] = "Originator : ";
constexpr char kBulletinTrailer[] = "Sender - ";

enum class TrailerForm { PersonalMail, Bulletin };
// The trailer after a file carried in a message from the header's sender:
// "\n\nOriginator : CALL@BBS\n" or "\n\nSender - CALL\n".
std::string Trailer(TrailerForm form, const MessageHeader& header);

// The sender a trailer line names (its line end not counted); none when
// the line is no trailer.
std::optional<std::string> TrailerSender(std::string line);

enum class ExtractOutcome {
  Extracted,     // the target is whole
  IsTheMessage,  // the target is the message itself: nothing written
  NotCreated,    // the target can't be made
  ReadFailed,    // the message couldn't be read to its end
  NotWritten,    // the target couldn't be written completely
};

// Copies the open message from line `markerLine` (1-based) to its end into
// `target`; a line holding both " stop_text." and " stop_7+." ends the copy
// and is not copied. Then writes `trailer`. An older file of the target's
// name is replaced only once the copy is whole; nothing is left of a copy
// that failed. A step of the run's record: a file an earlier run of this
// message extracted (which the engine may have used up since) is not
// extracted again, and counts as Extracted.
[[nodiscard]] ExtractOutcome ExtractEmbeddedFile(ServerRun& run, TextFile& message, const std::string& messagePath,
                                   int markerLine, const std::string& target, const std::string& trailer);
