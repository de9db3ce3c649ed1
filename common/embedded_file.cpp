#include "common/embedded_file.h"

#include "common/complete_file.h"

ExtractOutcome ExtractEmbeddedFile(Platform& platform, TextFile& message,
                                   const std::string& messagePath, int markerLine,
                                   const std::string& target, const std::string& trailer) {
  message.Seek(0);
  std::string line;
  for (int number = 1; number <= markerLine; ++number)
    if (!message.ReadLine(line)) return ExtractOutcome::ReadFailed;
  if (platform.SameFile(target, messagePath)) return ExtractOutcome::IsTheMessage;
  CompleteFile out;
  if (!out.Open(platform, target, CompleteFile::Kind::Replacing)) return ExtractOutcome::NotCreated;
  // Lines are short: they go to disk in blocks, not one write each.
  constexpr std::size_t kBlock = 16384;
  std::string block;
  bool more = true;
  while (more) {
    if (line.find(" stop_text.") != std::string::npos && line.find(" stop_7+.") != std::string::npos)
      break;
    block += line;
    if (block.size() >= kBlock) {
      out.Write(block);
      block.clear();
    }
    more = message.ReadLine(line);
  }
  out.Write(block + trailer);
  if (message.Failed()) return ExtractOutcome::ReadFailed;  // the partial copy is abandoned
  return out.Commit() ? ExtractOutcome::Extracted : ExtractOutcome::NotWritten;
}
