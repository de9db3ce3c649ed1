#include "ostrel/run/move_message.h"

#include "common/file_copy.h"
#include "common/text_util.h"

bool MoveMessage(RunContext& run, const std::string& messagePath, const std::string& name) {
  SetStatusLabel(run, "Move Message");
  const std::string folder = run.env.hostRoot + "\\archive\\7plus";
  const std::string target = folder + "\\" + name;
  if (!run.Os().Exists(folder)) {
    run.Os().CreateFolder(run.env.hostRoot + "\\archive");
    run.Os().CreateFolder(folder);
  }
  if (!CopyFileBytes(run.Os(), messagePath, target)) {
    DebugLog(run, Format("Couldn't copy %s to %s: the message stays where it is\n",
                         messagePath.c_str(), target.c_str()));
    return false;
  }
  DebugLog(run, Format("File %s moved to %s\\archive\\7plus\n", name.c_str(), run.env.hostRoot.c_str()));
  run.Os().Delete(messagePath);
  return true;
}
