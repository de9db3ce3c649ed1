/*
 * Runs the set-up checks both servers share against the host's folders; each reads through
 * Platform and writes a Fine, Note or Problem line into the CheckReport. FindCheckedHostRoot comes
 * first, since the other checks take the host root it yields. FoldersRunsWrite builds the folder
 * list that CheckWrittenFolders tests and WorkLeftoverFolders narrows. FolderName and BelowRoot
 * shape paths for report text only. IsFolderPath tells a folder from a file by listing its parent.
 */
#include "common/station_check/station_checks.h"

#include "common/run_start.h"
#include "common/station_lock.h"
#include "common/text_util.h"

namespace {

// A folder path as a report names it, without a closing backslash.
std::string FolderName(std::string path) {
  // The size above 3 keeps a drive root such as "C:\" whole, while "C:\mail\" loses its backslash.
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

// The path below the host root ("mail\send"), or the path itself.
std::string BelowRoot(const std::string& hostRoot, const std::string& path) {
  const std::string folder = FolderName(path);
  // There must be a backslash and at least one character after the root, so the root itself and a
  // sibling such as "C:\KESTRUM2" come back whole. Letter case of the root is not significant.
  if (folder.size() > hostRoot.size() + 1 && StartsWithIgnoringCase(folder, hostRoot + "\\"))
    return folder.substr(hostRoot.size() + 1);
  return folder;
}

}  // namespace

bool IsFolderPath(Platform& platform, const std::string& path) {
  const std::string folder = FolderName(path);
  const std::size_t cut = folder.find_last_of("\\/");
  // With no separator, or only a trailing one (a drive root), it falls back to a plain existence
  // test.
  if (cut == std::string::npos || cut + 1 == folder.size()) return platform.Exists(folder);
  std::string above = folder.substr(0, cut);
  // An empty parent or a bare drive gets the separator back, so "C:\mail" lists "C:\" and "\mail"
  // lists "\".
  if (above.empty() || above.back() == ':') above += folder[cut];
  // Lists the parent filtered by the last name: a folder entry answers true, while a file of that
  // name, or no entry at all, gives false.
  for (const FolderEntry& entry : platform.ListFolder(above, folder.substr(cut + 1)))
    if (entry.isFolder) return true;
  return false;
}

bool FindCheckedHostRoot(Platform& platform, CheckReport& report, std::string& hostRoot) {
  const std::string current = platform.CurrentFolder();
  if (!DeriveHostRoot(current + "\\", hostRoot)) {
    report.Problem("The check was started in " + current +
                       ", which lies in no folder whose name starts with \"kestrum\".",
                   "Nothing of the station can be checked from here. Runs started with a message "
                   "path outside such a folder do nothing at all.",
                   "Start the check in the host's own folder (for example C:\\KESTRUM), where the "
                   "host starts the programs.");
    return false;
  }
  // The derived root is cut after "kestrum" and may differ from the current folder, so it is
  // tested as a folder on its own; a file of that name fails too.
  if (!IsFolderPath(platform, hostRoot)) {
    report.Problem("Runs take " + hostRoot + " as the host's folder (a message path is cut after "
                       "\"kestrum\"), but there is no such folder.",
                   "A run started for a message in " + current + " finds none of the station's "
                   "files and answers nothing.",
                   "Install the host in a folder whose name ends in \"kestrum\" (C:\\KESTRUM), or "
                   "rename the folder " + current + ".");
    return false;
  }
  report.Fine("The host's folder is " + hostRoot + ".");
  return true;
}

std::string CheckOwnCall(Platform& platform, CheckReport& report, const std::string& hostRoot,
                         const std::string& withoutCall) {
  const std::string path = hostRoot + "\\PERSONAL.TXT";
  const std::string call = ReadOwnCall(platform, hostRoot, nullptr);
  if (!call.empty()) {
    report.Fine("PERSONAL.TXT gives the station's callsign " + UpperAscii(call) + ".");
    return call;
  }
  const std::string mend = "Put a line \"$MYCALL = YOURCALL\" (your callsign, an SSID after \"-\" "
                           "may follow) into " + path + "; the host's own set-up writes it.";
  // The two problems differ only in their first sentence, a missing file or a file without the
  // line; effect and mend are shared.
  if (!platform.Exists(path))
    report.Problem(path + " is missing: the station has no callsign.", withoutCall, mend);
  else
    report.Problem(path + " has no \"$MYCALL\" line: the station has no callsign.", withoutCall, mend);
  // call is empty here, which tells the caller that the problem is already reported.
  return call;
}

std::vector<WrittenFolder> FoldersRunsWrite(const HostEnvironment& env, const UnwritableEffects& effects) {
  // Each folder is paired with its effect text by address, so the archive entry is recognised
  // below by pointer and not by its text. An entry whose text is empty is left out.
  const std::pair<std::string, const std::string*> folders[] = {
      {env.hostRoot, &effects.hostRoot},           {env.serverFolder, &effects.serverFolder},
      {env.receiveFolder, &effects.receiveFolder}, {env.sendFolder, &effects.sendFolder},
      {env.extractFolder, &effects.extractFolder}, {env.hostRoot + "\\7decode", &effects.decodeFolder},
      {env.hostRoot + "\\archive\\7plus", &effects.archiveFolder},
  };
  std::vector<WrittenFolder> written;
  // Only the archive folder is MadeLater; each other listed folder is a Problem when missing.
  for (const auto& [path, withoutIt] : folders)
    if (!withoutIt->empty())
      written.push_back({path, *withoutIt,
                         withoutIt == &effects.archiveFolder ? WrittenFolder::Missing::MadeLater
                                                             : WrittenFolder::Missing::Problem});
  // A run makes it when it is missing, but can't use it when it can't write
  // there: then it stops before it does anything (BeginRun).
  written.push_back({WorkFolderOf(env.hostRoot),
                     "Every run of Ostrel and Tamsel stops at its start: without its record there it can't be "
                     "made safe, so no message is answered and each stays where the host stored it (the "
                     "debug log says \"The run can't be made safe\").",
                     WrittenFolder::Missing::Normal});
  return written;
}

std::vector<std::string> WorkLeftoverFolders(const std::vector<WrittenFolder>& written,
                                             const HostEnvironment& env) {
  std::vector<std::string> folders;
  for (const WrittenFolder& folder : written)
    if (folder.path != env.extractFolder && folder.path != WorkFolderOf(env.hostRoot))
      folders.push_back(folder.path);
  return folders;
}

void CheckWrittenFolders(Platform& platform, CheckReport& report, const std::string& hostRoot,
                         const std::vector<WrittenFolder>& folders) {
  std::string fine;
  std::string madeLater;
  for (const WrittenFolder& folder : folders) {
    const std::string name = FolderName(folder.path);
    // The tests go in order: missing, then a file in its place, then not writable. Only a folder
    // that passes all three lands in the fine list.
    if (!platform.Exists(folder.path)) {
      // Normal folders (the work folder) are skipped without a word when missing.
      if (folder.missing == WrittenFolder::Missing::Normal) continue;
      if (folder.missing == WrittenFolder::Missing::MadeLater) {
        madeLater += (madeLater.empty() ? "" : ", ") + BelowRoot(hostRoot, folder.path);
        continue;
      }
      report.Problem("The folder " + name + " is missing.", folder.withoutIt,
                     "Make the folder " + name + ".");
    } else if (!IsFolderPath(platform, folder.path)) {
      report.Problem(name + " is a file where the programs need a folder.", folder.withoutIt,
                     "Move the file " + name + " away and make a folder of that name.");
    } else if (!platform.CanWriteIn(folder.path)) {
      report.Problem("The programs may not write into " + name +
                         " (the user they run as has no right to, or the disk is read-only).",
                     folder.withoutIt,
                     "Give the user the host and the programs run as the right to write into " +
                         name + " (Windows: the folder's Properties, Security; Linux: chown or "
                         "chmod), or move the station to a disk that can be written.");
    } else {
      fine += (fine.empty() ? "" : ", ") + BelowRoot(hostRoot, folder.path);
    }
  }
  // Fine and made-later folders each gather into one line, such as "The programs can write into
  // mail\send, 7extract."; an empty list says nothing.
  if (!fine.empty()) report.Fine("The programs can write into " + fine + ".");
  if (!madeLater.empty())
    report.Note("Not there yet, made by the first run that needs it: " + madeLater + ".");
}

void CheckArchiveChecker(Platform& platform, CheckReport& report, const std::string& hostRoot,
                         bool comesWithPrograms) {
  const std::string path = hostRoot + "\\arvet.exe";
  if (platform.Exists(path)) {
    report.Fine("The archive checker " + path + " is there.");
    return;
  }
  const std::string withoutIt =
      "Notes about a received ZIP archive carry no list of its members; nothing else changes "
      "(a run that finds no checker does not wait for one).";
  // When no checker comes with the programs, its absence is only a note; when one does, it is a
  // problem.
  if (!comesWithPrograms) {
    report.Note("No archive checker " + path + ": " + withoutIt +
                " For the listing, put an archive checker that writes arvet.rep under that name "
                "into " + hostRoot + " (the operator's guide, section 2, says where one comes from).");
    return;
  }
  std::string native = platform.NativePath(hostRoot);
  // NativePath may give nothing; the host path is then shown in the copy instruction.
  if (native.empty()) native = hostRoot;
  report.Problem("The archive checker " + path + " is missing.", withoutIt,
                 "Copy the stand-in that comes with the programs (bin/arvet in the Linux release, "
                 "build/bin/arvet in a build of the sources) to " + native + "/arvet.exe.");
}

void CheckEngineLibrary(Platform& platform, CheckReport& report, const std::string& libraryPath) {
  // An empty path means the engine is linked into the program, so there is nothing to find.
  if (libraryPath.empty()) return;
  if (platform.Exists(libraryPath)) {
    report.Fine("The 7PLUS engine " + libraryPath + " lies beside the program.");
    return;
  }
  report.Problem("The 7PLUS engine " + libraryPath + " is not beside the program.",
                 "The program found an engine elsewhere for this check, but when the host starts "
                 "it from another folder Windows may find none, and then the program can't start "
                 "at all: no message is answered.",
                 "Copy 7plusdll.dll from the release into the folder of ostrel.exe and "
                 "tamsel.exe.");
}

LockState CheckStationLock(ReadOnlyPlatform& platform, CheckReport& report, const std::string& hostRoot) {
  const std::string path = hostRoot + "\\" + kStationLockName;
  // A missing lock file is only a note, since the first run makes it.
  if (!platform.Exists(path)) {
    report.Note("The station's lock file " + path + " is not there yet: the first run makes it.");
    return LockState::NotThere;
  }
  const std::string unusable =
      "Each run of Ostrel and Tamsel stops at once, since it can't keep other runs out while it "
      "works: no message is answered, each stays where it is.";
  // A folder of that name is reported before any lock attempt.
  if (IsFolderPath(platform, path)) {
    report.Problem("The station's lock file " + path + " is a folder.", unusable,
                   "Remove the folder " + path + "; the next run makes the file.");
    return LockState::Unusable;
  }
  const LockAttempt attempt = platform.TryLock(path);  // let go at once
  if (attempt.state == LockAttempt::State::Held) {
    report.Fine("The station's lock file " + path + " can be taken.");
    return LockState::Free;
  }
  // Busy means another program holds it now; no report line is written here, so the caller decides
  // what to say.
  if (attempt.state == LockAttempt::State::Busy) return LockState::Held;
  // Any other attempt state counts as unusable.
  report.Problem("The station's lock file " + path + " can't be opened for writing (it is "
                     "read-only, or belongs to another user).",
                 unusable, "Delete " + path + "; the next run makes it anew.");
  return LockState::Unusable;
}
