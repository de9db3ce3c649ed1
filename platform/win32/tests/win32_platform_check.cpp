// Checks of Win32Platform against the real system calls, run under Wine by
// scripts/test-windows.sh. Works in a fresh folder below the temp folder and
// prints one line per failed check, then "N passed, N failed".
//
//   win32_platform_check             runs the checks
//   win32_platform_check echo F ...  (started by the checks) writes its own
//                                    arguments, as the C runtime split them,
//                                    into file F
//   win32_platform_check late F      (started by the checks) makes file F
//                                    after two seconds
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/win32/win32_platform.h"

namespace {

// Counters that Check bumps and main prints at the end; the exit code is 0 only when failed stays
// zero.
int passed = 0, failed = 0;

// A pass is only counted; a failure prints "FAIL" and the description, so a description can carry
// the observed value after a colon.
void Check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAIL %s\n", what.c_str());
  }
}

// Reads in 512-byte pieces until a read fails or returns no bytes. "<missing>" for a file that
// won't open makes a comparison fail visibly instead of matching empty text.
std::string ReadAll(Platform& os, const std::string& path) {
  std::string text;
  auto file = os.Open(path, FileMode::Read);
  if (!file) return "<missing>";
  char buffer[512];
  std::size_t got = 0;
  while (file->Read(buffer, sizeof buffer, got) && got > 0) text.append(buffer, got);
  return text;
}

// False when either the open or the single write fails.
bool WriteAll(Platform& os, const std::string& path, const std::string& text, FileMode mode) {
  auto file = os.Open(path, mode);
  return file && file->Write(text.data(), text.size());
}

// Each argument as "<length>:<text>\n", so empty ones and line ends show.
int EchoArguments(int argc, char** argv) {
  std::string out;
  // Arguments start at index 3 because argv[1] is "echo" and argv[2] is the target. For example,
  // "two words" becomes "9:two words\n" and "" becomes "0:\n".
  for (int i = 3; i < argc; ++i) out += std::to_string(std::strlen(argv[i])) + ":" + argv[i] + "\n";
  const std::string target = argv[2];
  const std::string partial = target + ".part";
  // The text goes to target + ".part" and is then moved to the target, so the checker, which polls
  // for the target, sees it only once it is complete.
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return 1;
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
  return MoveFileA(partial.c_str(), target.c_str()) ? 0 : 1;
}

void CheckStartHidden(Win32Platform& os, const std::string& self, const std::string& dir) {
  // Blanks, an empty argument, inner quotes, trailing backslashes, backslash runs before a quote,
  // a tab and a bare pair of quotes; each must arrive unchanged.
  const std::vector<std::string> arguments = {
      "plain",        "two words", "",           "quote\"inside", "trailing\\",
      "a\\\\b c\\\"", "tab\there", "end blank ", "C:\\KESTRUM\\with blank\\",
      "\"\"",
  };
  std::string expected;
  for (const auto& a : arguments) expected += std::to_string(a.size()) + ":" + a + "\n";
  // The blank in the target name means the echo's own file name needs quoting too.
  const std::string target = dir + "\\echo out.txt";
  std::vector<std::string> words = {"echo", target};
  words.insert(words.end(), arguments.begin(), arguments.end());
  auto echo = os.StartHidden(self, words);
  Check(echo != nullptr, "StartHidden starts the program");
  std::string got = "<never written>";
  // Polls up to 200 times at 50 ms, about ten seconds. The file appears only after the rename, so
  // its content is whole when it is seen.
  for (int tries = 0; tries < 200 && !os.Exists(target); ++tries) os.Sleep(50);
  if (os.Exists(target)) got = ReadAll(os, target);
  Check(got == expected, "the started program gets its arguments as given:\n" + got);
  for (int tries = 0; tries < 200 && echo && echo->Running(); ++tries) os.Sleep(50);
  Check(echo && !echo->Running(), "a program that returned no longer runs");
  // StartHidden returns null when CreateProcessA fails.
  Check(!os.StartHidden(dir + "\\no such program.exe", {"x"}),
        "StartHidden reports a program that does not exist");

  // A program that would write after a while, ended before it does.
  const std::string late = dir + "\\late.txt";
  // "late" sleeps two seconds before it writes. Ending it at once and then waiting three seconds,
  // longer than those two, shows that the ended process never reached its write.
  auto slow = os.StartHidden(self, {"late", late});
  Check(slow && slow->Running(), "a slow program runs");
  Check(slow && slow->End() && !slow->Running(), "End ends a program that runs");
  os.Sleep(3000);
  Check(!os.Exists(late), "an ended program writes nothing more");
}

// The station lock between processes: another program's lock refuses ours
// while it runs, and the system frees it when that program dies without
// letting go (a run closed by the operator, a crash).
void CheckLockAcrossPrograms(Win32Platform& os, const std::string& self, const std::string& dir) {
  const std::string lockFile = dir + "\\servers.lck";
  // The "hold" child takes the lock and sleeps 60 seconds. TryLock is polled until it reports
  // Busy, since the child needs time to start and lock.
  auto holder = os.StartHidden(self, {"hold", lockFile});
  bool busy = false;
  for (int tries = 0; tries < 200 && holder && !busy; ++tries) {
    os.Sleep(50);
    busy = os.TryLock(lockFile).state == LockAttempt::State::Busy;
  }
  Check(busy, "another program's lock refuses ours");
  // End terminates the holder, so its own code never releases the lock.
  Check(holder && holder->End() && !holder->Running(), "the holder ends without letting go");
  // Getting Held right away shows the system dropped the dead process's lock.
  Check(os.TryLock(lockFile).state == LockAttempt::State::Held, "the system frees a dead program's lock");
}

void CheckFiles(Win32Platform& os, const std::string& dir) {
  const std::string name = dir + "\\File.txt";
  // Read and ReadWrite open with OPEN_EXISTING, so a missing file gives null in both modes.
  Check(!os.Open(name, FileMode::Read) && !os.Open(name, FileMode::ReadWrite),
        "Read and ReadWrite do not create a file");
  Check(WriteAll(os, name, "first long text", FileMode::Write), "Write creates");
  // "FILE.TXT" names the same file as File.txt, so CREATE_ALWAYS truncates it and the listing
  // still shows one entry.
  Check(WriteAll(os, dir + "\\FILE.TXT", "new", FileMode::Write) &&
            ReadAll(os, name) == "new" && os.ListFolder(dir, "file.txt").size() == 1,
        "Write replaces a file whose name differs only in letter case");
  {
    auto file = os.Open(name, FileMode::Append);
    // After Seek(0), the append write still moves to the end first: "new" (3 bytes) plus "+1"
    // gives position 5 and size 5.
    Check(file && file->Seek(0) && file->Write("+1", 2) && file->Tell() == 5 && file->Size() == 5,
          "Append writes at the end wherever the position was");
  }
  Check(WriteAll(os, dir + "\\new.log", "x", FileMode::Append), "Append creates");
  {
    auto file = os.Open(name, FileMode::ReadWrite);
    char head[2] = {};
    std::size_t got = 0;
    // The content is "new+1". Writing "EW" at offset 1 gives "nEW+1", and reading two bytes from 0
    // gives "nE".
    Check(file && file->Seek(1) && file->Write("EW", 2) && file->Seek(0) &&
              file->Read(head, 2, got) && got == 2 && std::string(head, 2) == "nE",
          "ReadWrite reads and writes in place");
    Check(file && file->Close(), "Close reports success");
  }
  {
    // CREATE_NEW fails on any existing name whatever the case; "NEW.LOG" hits new.log, made by
    // Append above.
    Check(!os.Open(name, FileMode::CreateNew) && !os.Open(dir + "\\NEW.LOG", FileMode::CreateNew),
          "CreateNew refuses an existing name in any letter case");
    auto file = os.Open(dir + "\\fresh.txt", FileMode::CreateNew);
    Check(file && file->Write("f", 1) && file->Close() && ReadAll(os, dir + "\\fresh.txt") == "f",
          "CreateNew makes a new file");
    // MOVEFILE_REPLACE_EXISTING overwrites new.log (content "x") with fresh.txt's "f", with the
    // target named in another case.
    Check(os.Rename(dir + "\\fresh.txt", dir + "\\NEW.log") && !os.Exists(dir + "\\fresh.txt") &&
              ReadAll(os, dir + "\\new.log") == "f",
          "Rename replaces the target");
    // SameFile compares the volume serial and the file index, so two spellings of one name match.
    Check(os.SameFile(dir + "\\new.log", dir + "\\NEW.LOG") && !os.SameFile(dir + "\\new.log", name),
          "SameFile tells one file from another");
    auto lock = os.TryLock(dir + "\\station.lck");
    // The second attempt names the same file in another case and must come back Busy while the
    // first lock is still kept.
    Check(lock.state == LockAttempt::State::Held &&
              os.TryLock(dir + "\\STATION.LCK").state == LockAttempt::State::Busy,
          "a held lock refuses a second one");
    // Describe truncates the file and writes the text. It can be read meanwhile because the lock
    // covers a byte far past the text.
    Check(lock.lock->Describe("ostrel for m.txt\n") && ReadAll(os, dir + "\\station.lck") == "ostrel for m.txt\n",
          "who holds the lock can be read while it is held");
    // Resetting runs the lock's destructor, which unlocks the byte and closes the handle.
    lock.lock.reset();
    Check(os.TryLock(dir + "\\station.lck").state == LockAttempt::State::Held, "a released lock can be taken again");
    // The open fails for a reason other than sharing, so TryLock must not report Busy.
    Check(os.TryLock(dir + "\\nofolder\\station.lck").state == LockAttempt::State::Unusable,
          "a lock file that can't be made is unusable, not busy");
    auto fresh = os.Open(dir + "\\work.tmp", FileMode::Write);
    Check(fresh && fresh->Write("w", 1) && fresh->Sync() && fresh->Close(), "Sync puts a file on the disk");
    // new.log exists, so PlaceNew gives Taken and new.log keeps "f"; work.tmp stays in place for
    // the next check.
    Check(os.PlaceNew(dir + "\\work.tmp", dir + "\\NEW.LOG") == PlaceOutcome::Taken &&
              ReadAll(os, dir + "\\new.log") == "f",
          "PlaceNew never replaces a file");
    Check(os.PlaceNew(dir + "\\work.tmp", dir + "\\placed.txt") == PlaceOutcome::Placed &&
              !os.Exists(dir + "\\work.tmp") && ReadAll(os, dir + "\\placed.txt") == "w" &&
              os.Delete(dir + "\\placed.txt"),
          "PlaceNew moves a file to a free name");
  }
  // "nEW+1" is what the Write, Append and ReadWrite steps above leave.
  Check(ReadAll(os, name) == "nEW+1", "file content after the writes");
  Check(!os.Open(dir, FileMode::Read), "a folder does not open as a file");
  // The second Delete, on the now missing file, must fail.
  Check(os.Exists(name) && os.Delete(name) && !os.Exists(name) && !os.Delete(name),
        "Delete removes a file once");
  // CreateFolder fails on an existing name in another case, and Delete (DeleteFileA) does not
  // remove a folder.
  Check(os.CreateFolder(dir + "\\sub") && !os.CreateFolder(dir + "\\SUB") && !os.Delete(dir + "\\sub"),
        "CreateFolder makes a folder once; Delete leaves folders alone");
  // RemoveDirectoryA fails on a folder that still holds a file.
  Check(WriteAll(os, dir + "\\sub\\in.txt", "x", FileMode::Write) && !os.RemoveFolder(dir + "\\sub"),
        "RemoveFolder leaves a folder that holds files");
  Check(os.Delete(dir + "\\sub\\in.txt") && os.RemoveFolder(dir + "\\sub") &&
            !os.Exists(dir + "\\sub"),
        "RemoveFolder removes an empty folder");
}

void CheckListing(Win32Platform& os, const std::string& dir) {
  const std::string list = dir + "\\list";
  os.CreateFolder(list);
  // Each file holds its own name, so its size is the name's length: "b.txt" is 5 bytes.
  for (const char* name : {"b.txt", "A.txt", "c.TXT", "notes.txtold", "x.dat"})
    WriteAll(os, list + "\\" + name, name, FileMode::Write);
  // A folder whose name matches "*.txt" is listed too, marked "/" and with size 0.
  os.CreateFolder(list + "\\folder.txt");
  std::string got;
  for (const auto& e : os.ListFolder(list, "*.txt"))
    got += e.name + (e.isFolder ? "/" : "") + "=" + std::to_string(e.size) + " ";
  // The expected list puts "A.txt" before "b.txt", keeps "c.TXT" despite its case, and leaves out
  // notes.txtold and x.dat.
  Check(got == "A.txt=5 b.txt=5 c.TXT=5 folder.txt/=0 ",
        "ListFolder: sorted, any letter case, no match through short names: " + got);
  // Six entries: five files plus the folder. A trailing backslash on the folder is accepted, and a
  // missing folder gives an empty list.
  Check(os.ListFolder(list + "\\", "*.*").size() == 6 && os.ListFolder(list, "?.dat").size() == 1 &&
            os.ListFolder(list, "*.none").empty() && os.ListFolder(list + "\\gone", "*").empty(),
        "ListFolder: *.*, ?, no match, missing folder");
  const LocalTime now = os.Now();
  const std::vector<FolderEntry> written = os.ListFolder(list, "x.dat");
  // x.dat was just written, so its local date should match Now's; only the date is compared, as
  // the seconds between write and Now vary.
  Check(written.size() == 1 && written[0].modified.year == now.year && written[0].modified.month == now.month &&
            written[0].modified.day == now.day,
        "ListFolder: an entry's time of writing, in local time");
}

void CheckWriteRights(Win32Platform& os, const std::string& dir) {
  // The entries are counted before and after, to show that CanWriteIn leaves no probe file behind.
  const std::size_t entries = os.ListFolder(dir, "*").size();
  Check(os.CanWriteIn(dir) && os.CanWriteIn(dir + "\\"), "CanWriteIn: a folder of our own");
  // A file fails the directory-attribute test, and a missing folder fails the attribute lookup.
  Check(!os.CanWriteIn(dir + "\\gone") && !os.CanWriteIn(dir + "\\list\\x.dat"),
        "CanWriteIn: no missing folder, no file");
  Check(os.ListFolder(dir, "*").size() == entries, "CanWriteIn makes nothing");
}

void CheckFolders(Win32Platform& os, const std::string& dir) {
  const std::string sub = dir + "\\cwd";
  os.CreateFolder(sub);
  // Paths are compared without letter case.
  Check(os.SetCurrentFolder(sub) && EqualsIgnoringCase(os.CurrentFolder(), sub),
        "SetCurrentFolder and CurrentFolder: " + os.CurrentFolder());
  // CurrentDrive returns the letter in upper case, so the folder's first character is raised to
  // match.
  Check(os.CurrentDrive() == UpperAscii(sub[0]),
        "CurrentDrive is the current folder's letter");
  // "rel.txt" has no folder, so it resolves inside sub.
  Check(WriteAll(os, "rel.txt", "r", FileMode::Write) && os.Exists(sub + "\\rel.txt"),
        "a relative name is found in the current folder");
  Check(!os.SetCurrentFolder(dir + "\\missing"), "SetCurrentFolder to a missing folder fails");
  // Wine's drive Z: is the root of the Unix file system.
  const char home = os.CurrentDrive();
  // Runs only when the drive is not already Z: and Z: can be entered. Coming back through
  // SetCurrentDrive relies on the hidden "=X:" variable that SetCurrentFolder sets.
  if (home != 'Z' && os.SetCurrentFolder("Z:\\")) {
    Check(os.CurrentDrive() == 'Z', "SetCurrentFolder changes the drive");
    Check(os.SetCurrentDrive(home) && EqualsIgnoringCase(os.CurrentFolder(), sub),
          "SetCurrentDrive comes back to the drive's last folder: " + os.CurrentFolder());
  }
  // Leaves the current folder at the test folder rather than in sub.
  os.SetCurrentFolder(dir);
}

void CheckProfile(Win32Platform& os, const std::string& dir) {
  const std::string ini = dir + "\\packet.ini";
  // OTHER and TERMINAL both hold HUMAN_MODE, with TERMINAL's written in lower case, so the check
  // shows both section scoping and case-blind keys. LONG's 1000 characters overflow the first
  // 256-byte buffer: 255 comes back, the buffer grows to 1024, and 1000 then fits.
  WriteAll(os, ini, "[OTHER]\r\nHUMAN_MODE=NO\r\n[TERMINAL]\r\nhuman_mode=TRUE\r\nLONG=" +
                        std::string(1000, 'v') + "\r\n", FileMode::Write);
  Check(os.ReadProfileString("TERMINAL", "HUMAN_MODE", "FALSE", ini) == "TRUE",
        "ReadProfileString finds a key of its section, any letter case");
  Check(os.ReadProfileString("TERMINAL", "LONG", "", ini) == std::string(1000, 'v'),
        "ReadProfileString returns a long value whole");
  Check(os.ReadProfileString("TERMINAL", "MISSING", "FALSE", ini) == "FALSE" &&
            os.ReadProfileString("TERMINAL", "HUMAN_MODE", "FALSE", dir + "\\none.ini") == "FALSE",
        "ReadProfileString falls back for a missing key or file");
  // The system would look for a bare profile name in the Windows folder, so this checks that
  // ReadProfileString first makes it full from the current folder.
  os.SetCurrentFolder(dir);
  Check(os.ReadProfileString("TERMINAL", "HUMAN_MODE", "FALSE", "packet.ini") == "TRUE",
        "ReadProfileString takes a bare name in the current folder");
}

}  // namespace

int main(int argc, char** argv) {
  // The child modes are handled before any check, so a started copy of this program does its one
  // job and returns.
  if (argc >= 3 && std::string(argv[1]) == "echo") return EchoArguments(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "hold") {  // holds the lock of file F until ended
    Win32Platform os;
    // The LockAttempt stays alive through the sleep, which keeps the lock; the checker ends this
    // process with End.
    LockAttempt lock = os.TryLock(argv[2]);
    Sleep(60000);
    return lock.state == LockAttempt::State::Held ? 0 : 1;
  }
  if (argc == 3 && std::string(argv[1]) == "late") {  // writes file F after two seconds
    Sleep(2000);
    FILE* file = std::fopen(argv[2], "wb");
    if (file) std::fclose(file);
    return 0;
  }

  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id and tick count keep runs apart. GetTempPathA's result ends in a backslash, so
  // the name is appended directly.
  const std::string dir =
      std::string(temp) + "platform check " + std::to_string(GetCurrentProcessId()) + "." +
      std::to_string(GetTickCount());
  char self[MAX_PATH];
  // The program's own path, so StartHidden can start it in its child modes.
  GetModuleFileNameA(nullptr, self, sizeof self);

  Win32Platform os;
  // CreateFolder fails on an existing folder, which stops the run rather than reuse old files.
  if (!os.CreateFolder(dir)) {
    std::printf("FAIL cannot create %s\n", dir.c_str());
    return 1;
  }
  // The order matters: CheckWriteRights uses list\x.dat made by CheckListing, and CheckFolders
  // changes the current folder that relative names depend on.
  CheckFiles(os, dir);
  CheckListing(os, dir);
  CheckWriteRights(os, dir);
  CheckFolders(os, dir);
  CheckProfile(os, dir);
  CheckStartHidden(os, self, dir);
  CheckLockAcrossPrograms(os, self, dir);
  const LocalTime now = os.Now();
  Check(now.year >= 2020 && now.month >= 1 && now.month <= 12 && now.day >= 1,
        "Now gives the local date");
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
