/*
 * Writes the operator's error note and, when the sender can be answered, a correction request that
 * carries the engine's error report. Whether the request was written decides the id count and
 * whether the part and the report are deleted. The 7PLUS log line is added in every case.
 */
#include "common/correction_request.h"

#include "common/decoded_file.h"
#include "common/failure.h"
#include "common/file_copy.h"
#include "common/message_id.h"
#include "common/new_message.h"

namespace {

bool WriteNote(ServerRun& run, const CorrectionRequest& request) {
  NewMessage note;
  bool noted = note.Create(run, run.env.receiveFolder, request.noteName);
  if (noted) {
    note.Write(request.note);
    noted = note.Finish();
  }
  if (noted)
    CountNote(run);
  else
    run.Log("Couldn't write the error note in " + run.env.receiveFolder + "\n" + ReasonLine());
  return noted;
}

bool WriteRequest(ServerRun& run, const CorrectionRequest& request) {
  NewMessage message;
  if (!message.Create(run, run.env.sendFolder, request.requestName, request.tested, ".txt")) return false;
  message.Write(request.head);
  // A report that can't be copied whole abandons the request message.
  if (AppendFileBytes(run.Os(), request.reportPath, message.Text(), request.block) != CopyOutcome::Copied)
    message.Abandon();
  message.Write(request.footer);
  return message.Finish();
}

}  // namespace

bool RequestCorrectionFile(ServerRun& run, const CorrectionRequest& request) {
  const bool noted = WriteNote(run, request);
  // When toSender is false, no request is attempted at all.
  const bool requested = request.toSender && WriteRequest(run, request);
  // The id counts once the request is complete; nothing is read from it
  // between the header and here.
  if (requested) IncBid(run);
  // A failed note does not stop the deletion; only a wanted request that was not written keeps the
  // files.
  if (requested || !request.toSender) {
    // Both are in the request now.
    DeleteBestEffort(run.Os(), request.partPath);
    DeleteBestEffort(run.Os(), request.reportPath);
  } else {
    run.Log("Couldn't write the correction request for " + request.what + "\n" + ReasonLine());
  }
  AppendSevenPlusLog(run, request.logLine);
  // False when the note failed, even if the request was written.
  return noted && (requested || !request.toSender);
}
