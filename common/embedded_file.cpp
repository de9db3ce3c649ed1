/*
 * Builds and recognises the sender trailer written after a file copied out of a message, and
 * copies such a file into its target as one step of the run's record. ExtractEmbeddedFile checks
 * the record for a finished "extracted" step before calling Extract, and notes the step only after
 * a whole, committed copy. Extract writes through CompleteFile to the record's work path and
 * replaces the target only at Commit.
 */
#include "common/embedded_file.h"

#include "common/complete_file.h"
#include "common/text_util.h"

std::string Trailer(TrailerForm form, const MessageHeader& header) {
  return form == TrailerForm::PersonalMail ? "\n\n" + std::string(kPersonalMailTrailer) + header.from + "@" + header.fromBbs + "\n"
                                           : "\n\n" + std::string(kBulletinTrailer) + header.from + "\n";
}

// The line end is stripped first, so the sender comes back without it: "Sender - DL1ABC\n" gives
// "DL1ABC", and a line matching neither prefix gives none.
std::optional<std::string> TrailerSender(std::string line) {
  StripLineEnd(line);
  for (const char* trailer : {kPersonalMailTrailer, kBulletinTrailer})
    if (line.starts_with(trailer)) return line.substr(std::string_view(trailer).size());
  return std::nullopt;
}

namespace {

ExtractOutcome Extract(ServerRun& run, TextFile& message, const std::string& messagePath, int markerLine,
                       const std::string& target, const std::string& trailer) {
  Platform& platform = *run.platform;
  message.Seek(0);
  std::string line;
  for (int number = 1; number <= markerLine; ++number)
    if (!message.ReadLine(line)) return ExtractOutcome::ReadFailed;
  // This is checked before the target is opened, so the message is never truncated by its own
  // copy.
  if (platform.SameFile(target, messagePath)) return ExtractOutcome::IsTheMessage;
  CompleteFile out;
  if (!out.Open(platform, target, run.record.WorkPathFor(target))) return ExtractOutcome::NotCreated;
  // Lines are short: they go to disk in blocks, not one write each.
  constexpr std::size_t kBlock = 16384;
  std::string block;
  bool more = true;
  while (more) {
    // Only a line holding both stop words ends the copy; a line with " stop_7+." alone is copied
    // like any other.
    if (line.find(" stop_text.") != std::string::npos && line.find(" stop_7+.") != std::string::npos)
      break;
    block += line;
    if (block.size() >= kBlock) {
      out.Write(block);
      block.clear();
    }
    more = message.ReadLine(line);
  }
  // The last partial block and the trailer go out together, and the trailer is written also when
  // the message ended without a stop line.
  out.Write(block + trailer);
  if (message.Failed()) return ExtractOutcome::ReadFailed;  // the partial copy is abandoned
  return out.Commit() ? ExtractOutcome::Extracted : ExtractOutcome::NotWritten;
}

}  // namespace

ExtractOutcome ExtractEmbeddedFile(ServerRun& run, TextFile& message, const std::string& messagePath,
                                   int markerLine, const std::string& target, const std::string& trailer) {
  // The step number is taken before the record is consulted, so a re-run that skips the copy still
  // uses the same number as the earlier run.
  const int step = run.record.Next();
  const RecordEntry* entry = run.record.Find(step, "extracted");
  if (entry && entry->done) return ExtractOutcome::Extracted;
  const ExtractOutcome outcome = Extract(run, message, messagePath, markerLine, target, trailer);
  // Only a whole copy is noted; every other outcome leaves the step open, so the next run of the
  // message tries again.
  if (outcome == ExtractOutcome::Extracted) run.record.Note(step, true, "extracted", {});
  return outcome;
}
