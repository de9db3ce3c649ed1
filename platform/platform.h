// The one seam between the servers' logic and the operating system.
// Server code reaches the clock, windows, programs and files only through
// a Platform; the POSIX, Windows and test implementations sit behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LocalTime {
  int year = 1980;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

enum class BoxIcon { None, Error, Information, Warning };

// How a file is opened. Write, Append and CreateNew create the file; Write
// replaces an existing one (a name that differs only in letter case
// included); CreateNew fails when a file of that name (in any letter case)
// is there already, so that two programs never write the same new file.
enum class FileMode { Read, Write, Append, ReadWrite, CreateNew };

// A byte stream on an open file. Positions are byte offsets on disk.
class File {
 public:
  // Closes the file when Close was not called; a failure then goes unseen.
  virtual ~File() = default;
  // Reads up to n bytes and sets `got` to how many were read, 0 at the end
  // of the file. False on a read error, which is never taken for the end.
  [[nodiscard]] virtual bool Read(void* buffer, std::size_t n, std::size_t& got) = 0;
  // Writes all n bytes; false when the disk refused some.
  [[nodiscard]] virtual bool Write(const void* buffer, std::size_t n) = 0;
  [[nodiscard]] virtual bool Seek(std::int64_t position) = 0;
  virtual std::int64_t Tell() = 0;
  virtual std::int64_t Size() = 0;
  // Closes the file; false when the system reports that written data may
  // not have reached the disk. Nothing may be called after it.
  [[nodiscard]] virtual bool Close() = 0;
  // Puts what was written on the disk itself (fsync, FlushFileBuffers), so
  // that a file moved into place afterwards can't come back empty after a
  // power cut. False when the disk refused.
  [[nodiscard]] virtual bool Sync() = 0;
};

// Held while a program works on the station; released when destroyed (and
// by the system when the process ends, however it ends).
class FileLock {
 public:
  virtual ~FileLock() = default;
  // Writes a line saying who holds the lock into the lock file, for a run
  // that waits to read (the lock file stays readable while held).
  [[nodiscard]] virtual bool Describe(const std::string& holder) = 0;
};

// What came of trying to take a lock.
struct LockAttempt {
  enum class State {
    Held,      // taken: `lock` holds it
    Busy,      // another process holds it
    Unusable,  // the lock file can't be made, opened or locked: `why` says why
  };
  State state = State::Unusable;
  std::unique_ptr<FileLock> lock;
  std::string why;
};

// What came of moving a file to a name that must be free.
enum class PlaceOutcome {
  Placed,  // the file has the new name, on the disk; the old one is gone
  Taken,   // a file of that name (in any letter case) is there: nothing moved
  Failed,  // the system refused: nothing moved (but see PlaceNew)
};

// A program started by StartHidden, as far as its starter needs it. It is
// left running when the object goes.
class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
  // True while the program runs.
  [[nodiscard]] virtual bool Running() = 0;
  // Ends the program (and what it started) if it still runs, and waits until
  // it has ended, so that it writes nothing more; false when it could not be
  // seen to end.
  [[nodiscard]] virtual bool End() = 0;
};

struct FolderEntry {
  std::string name;  // as stored on disk
  bool isFolder = false;
  std::int64_t size = 0;
  LocalTime modified;  // last written, local time
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Clock and waiting.
  virtual LocalTime Now() = 0;
  virtual void Sleep(int milliseconds) = 0;

  // Windowing, as far as the logic needs it.
  virtual void SetStatusTitle(const std::string& title) = 0;
  virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                              BoxIcon icon) = 0;

  // Starts a program with its window hidden and does not wait for it.
  // The arguments are handed over as they are, never through a shell. None
  // when the program could not be started.
  [[nodiscard]] virtual std::unique_ptr<StartedProgram> StartHidden(const std::string& program,
                                                      const std::vector<std::string>& arguments) = 0;

  // The host's private-profile reader (an .ini file of sections and keys).
  virtual std::string ReadProfileString(const std::string& section, const std::string& key,
                                        const std::string& fallback,
                                        const std::string& iniPath) = 0;

  // Files and folders, named by host paths (backslashes, drive letters,
  // letter case not significant).
  //
  // Only a regular file is opened, and never with a wait: a pipe, a device
  // or a socket under the name is refused (the reason says so), so that no
  // name a stranger put in a folder can hold a run or feed it without end.
  [[nodiscard]] virtual std::unique_ptr<File> Open(const std::string& path, FileMode mode) = 0;
  [[nodiscard]] virtual bool Exists(const std::string& path) = 0;
  // Removes a file. Not synced: nothing the runs do relies on a removal
  // outliving a power cut that a journal would not keep in order with the
  // changes after it (a message removed before its record).
  [[nodiscard]] virtual bool Delete(const std::string& path) = 0;
  // Gives a file another name in the same or another folder of the same
  // drive, replacing a file of the new name. True only once the move is on
  // the disk (the folders synced, or the system's write-through), so that
  // a record may call it done. False when the system refused, or when the
  // move could not be put on the disk: the file may have the new name then
  // (the one it replaced is gone), and the caller counts the move as not
  // made.
  [[nodiscard]] virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Gives a file a new name in the same or another folder of the same
  // drive, only when no file has that name: the move and the test are one
  // step, so that a file another program put there first is never
  // replaced. Placed only once the new name is on the disk (the old name
  // may come back beside it after a power cut: a work name is left for the
  // next run to clear). When the move was made but can't be put on the
  // disk (the folder's sync failed), the file is moved back and the outcome is
  // Failed; should the move back fail as well, the file keeps the new name
  // (a name a run's record names as intended, so a later run must find its
  // own file there rather than place it again).
  [[nodiscard]] virtual PlaceOutcome PlaceNew(const std::string& from, const std::string& to) = 0;
  // True when the path's last name is a link to another place (a symbolic
  // link; a junction or other reparse point on Windows) rather than the
  // file or folder itself; false for a name that isn't there.
  [[nodiscard]] virtual bool IsLink(const std::string& path) = 0;
  // True when `path`, written as lying inside `folder`, reaches a place
  // outside it through a link on the way (or is one); false when it stays
  // inside, when it is written outside `folder`, or when either isn't there.
  [[nodiscard]] virtual bool LeadsOutOf(const std::string& path, const std::string& folder) = 0;
  // Puts a folder's entries on the disk, so that a removal made there a
  // moment ago can't be undone by a power cut (moves do this by themselves).
  // False when the disk refused.
  [[nodiscard]] virtual bool SyncFolder(const std::string& folder) = 0;
  // True when both paths name one existing file, however they are spelled.
  [[nodiscard]] virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // Takes the exclusive lock of a lock file (created when missing) without
  // waiting. The system frees it when the holder ends, however it ends.
  // Held, the lock stays the only one while the holder lives, even when
  // the lock file is deleted or replaced meanwhile; a lock file that is no
  // regular file is unusable.
  [[nodiscard]] virtual LockAttempt TryLock(const std::string& path) = 0;
  [[nodiscard]] virtual bool CreateFolder(const std::string& path) = 0;
  // Whether this process may create files in an existing folder, found out
  // without creating one (the station check writes nothing but its
  // report). False for a folder that isn't there.
  [[nodiscard]] virtual bool CanWriteIn(const std::string& folder) = 0;
  [[nodiscard]] virtual bool RemoveFolder(const std::string& path) = 0;
  // Entries of a folder whose names match a pattern of '*' and '?'
  // (letter case not significant); "." and ".." are never listed.
  [[nodiscard]] virtual std::vector<FolderEntry> ListFolder(const std::string& folder,
                                              const std::string& pattern) = 0;
  // The path made absolute against the current drive and folder, so that it
  // names the same file after a change of folder.
  [[nodiscard]] virtual std::string AbsolutePath(const std::string& path) = 0;
  // How code in this process that takes the system's own paths (the 7PLUS
  // engine) reaches an existing file or folder; empty when there is none.
  [[nodiscard]] virtual std::string NativePath(const std::string& hostPath) = 0;
  // The current folder as a host path, and changing it. The change also
  // moves the process, so that the 7PLUS engine works in that folder.
  virtual std::string CurrentFolder() = 0;
  [[nodiscard]] virtual bool SetCurrentFolder(const std::string& path) = 0;
  // Current drive as a letter 'A'..'Z'.
  virtual char CurrentDrive() = 0;
  [[nodiscard]] virtual bool SetCurrentDrive(char letter) = 0;
};
