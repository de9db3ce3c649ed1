#include "ostrel/run/move_message.h"

#include <cstdlib>

#include "common/failure.h"
#include "common/file_copy.h"
#include "common/placed_file.h"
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
  const std::string archive = run.env.hostRoot + "\\archive";
  // Without the folder the copy can't be put in place.
  const bool folderThere = run.Os().Exists(folder) || ((run.Os().Exists(archive) || run.Os().CreateFolder(archive)) &&
                                                       run.Os().CreateFolder(folder));
  PlacedFile copy;
  const auto failed = [&](const std::string& why) {
    DebugLog(run, "Couldn't copy " + messagePath + " into " + folder + " (" + why + "): the message stays where it is\n" +
                      ReasonLine());
    return false;
  };
  if (!folderThere) return failed("it can't be put in place");
  if (!copy.Begin(run)) return failed("no work file");
  int number = 0;
  if (copy.Replayed()) {
    number = std::atoi(copy.Recorded().size() > 1 ? copy.Recorded()[1].c_str() : "0");
  } else {
    if (AppendFileBytes(run.Os(), messagePath, copy.Text()) != CopyOutcome::Copied) {
      copy.Abandon();
      return failed("it can't be read");
    }
    if (!copy.Seal()) return failed("the copy is not whole");
    // An archive copy never replaces another: a file of the same name may be
    // the only copy of an earlier message from another station.
    for (;; ++number) {
      if (number == kArchiveNameTries) {
        copy.Abandon();
        DebugLog(run, "No free name for " + name + " in " + folder + ": the message stays where it is\n");
        return false;
      }
      const PlaceOutcome placed =
          copy.PlaceAt(folder + "\\" + ArchiveName(name, number), {std::to_string(number)});
      if (placed == PlaceOutcome::Placed) break;
      if (placed == PlaceOutcome::Failed) {
        copy.Abandon();
        return failed("it can't be put in place");
      }
    }
  }
  DebugLog(run, Format("File %s moved to %s\\archive\\7plus\n", name.c_str(), run.env.hostRoot.c_str()));
  if (number > 0) DebugLog(run, "(as " + ArchiveName(name, number) + ": the name was taken)\n");
  if (run.Os().Exists(messagePath) && !run.Os().Delete(messagePath)) {
    DebugLog(run, "Couldn't delete " + messagePath + " after archiving it\n" + ReasonLine());
    run.record.MarkUnfinished();  // the next run deletes it: the copy is in the record
  }
  return true;
}
