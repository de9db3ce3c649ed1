#include "ostrel/run/move_message.h"

#include "common/file_copy.h"
#include "common/text_util.h"

namespace {

// Bound on the names tried: an archive with this many copies of one name
// says something else is wrong.
constexpr int kArchiveNameTries = 1000;

// "FILE.7PL", then "FILE_1.7PL", "FILE_2.7PL", ...: the number goes before
// the first dot, so the copy keeps the extension it was filed under.
std::string ArchiveName(const std::string& name, int number) {
  if (number == 0) return name;
  const std::size_t dot = name.find('.');
  const std::string suffix = "_" + std::to_string(number);
  return dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace

bool MoveMessage(RunContext& run, const std::string& messagePath, const std::string& name) {
  SetStatusLabel(run, "Move Message");
  const std::string folder = run.env.hostRoot + "\\archive\\7plus";
  if (!run.Os().Exists(folder)) {
    run.Os().CreateFolder(run.env.hostRoot + "\\archive");
    run.Os().CreateFolder(folder);
  }
  // An archive copy never replaces another: a file of the same name may be
  // the only copy of an earlier message from another station.
  for (int number = 0; number < kArchiveNameTries; ++number) {
    const std::string target = folder + "\\" + ArchiveName(name, number);
    if (run.Os().Exists(target)) continue;
    CopyOutcome copied = CopyFileBytes(run.Os(), messagePath, target, CompleteFile::Kind::New);
    if (copied == CopyOutcome::NoTarget && run.Os().Exists(target)) continue;  // taken meanwhile
    if (copied != CopyOutcome::Copied) {
      DebugLog(run, Format("Couldn't copy %s to %s: the message stays where it is\n",
                           messagePath.c_str(), target.c_str()));
      return false;
    }
    DebugLog(run, Format("File %s moved to %s\\archive\\7plus\n", name.c_str(),
                         run.env.hostRoot.c_str()));
    if (number > 0) DebugLog(run, "(as " + ArchiveName(name, number) + ": the name was taken)\n");
    if (!run.Os().Delete(messagePath))
      DebugLog(run, "Couldn't delete " + messagePath + " after archiving it\n");
    return true;
  }
  DebugLog(run, "No free name for " + name + " in " + folder + ": the message stays where it is\n");
  return false;
}
