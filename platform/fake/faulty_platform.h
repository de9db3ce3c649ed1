// A Platform for tests that forwards every call to another one and makes the
// operations a test names fail, the way a full or failing disk makes them
// fail: an open refused, the n-th write cut short, a read error, a delete,
// rename, close or change of folder refused. Tests walk each step of a run
// that writes with that step failing and check that nothing the station
// holds is lost.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class FaultyPlatform : public Platform {
 public:
  enum class Op { Open, Read, Write, Close, Delete, Rename, CreateFolder, ChangeFolder,
                  // a folder whose rights let this process add no file
                  WriteRights };

  struct Fault {
    Op op = Op::Open;
    // A pattern of '*' and '?' matched against the host path as the caller
    // wrote it, letter case not significant. For Read, Write and Close it is
    // the path the file was opened with; for Rename the source; for
    // ChangeFolder the folder (or "X:" for a change of drive); for
    // WriteRights the folder asked about.
    std::string path = "*";
    // The n-th matching call fails (1: the first). 0: every matching call.
    int nth = 1;
  };

  explicit FaultyPlatform(Platform& inner) : inner_(inner) {}

  void Add(const Fault& fault) { faults_.push_back({fault, 0}); }
  // "<operation> <path>" of every call that was made to fail, in order, so
  // that a test can see its fault struck the step it meant.
  std::vector<std::string> struck;

  LocalTime Now() override { return inner_.Now(); }
  void Sleep(int milliseconds) override { inner_.Sleep(milliseconds); }
  void SetStatusTitle(const std::string& title) override { inner_.SetStatusTitle(title); }
  void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
    inner_.ShowMessageBox(text, caption, icon);
  }
  std::unique_ptr<StartedProgram> StartHidden(const std::string& program,
                                              const std::vector<std::string>& arguments) override {
    return inner_.StartHidden(program, arguments);
  }
  std::string ReadProfileString(const std::string& section, const std::string& key,
                                const std::string& fallback, const std::string& iniPath) override {
    return inner_.ReadProfileString(section, key, fallback, iniPath);
  }

  // A write that fails writes half of its bytes first, as a disk that fills
  // up does, and every later write to that file fails too.
  std::unique_ptr<File> Open(const std::string& path, FileMode mode) override;
  bool Exists(const std::string& path) override { return inner_.Exists(path); }
  bool Delete(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool SameFile(const std::string& a, const std::string& b) override { return inner_.SameFile(a, b); }
  std::unique_ptr<FileLock> TryLock(const std::string& path) override { return inner_.TryLock(path); }
  bool CreateFolder(const std::string& path) override;
  bool CanWriteIn(const std::string& folder) override;
  bool RemoveFolder(const std::string& path) override { return inner_.RemoveFolder(path); }
  std::vector<FolderEntry> ListFolder(const std::string& folder, const std::string& pattern) override {
    return inner_.ListFolder(folder, pattern);
  }
  std::string AbsolutePath(const std::string& path) override { return inner_.AbsolutePath(path); }
  std::string NativePath(const std::string& hostPath) override { return inner_.NativePath(hostPath); }
  std::string CurrentFolder() override { return inner_.CurrentFolder(); }
  bool SetCurrentFolder(const std::string& path) override;
  char CurrentDrive() override { return inner_.CurrentDrive(); }
  bool SetCurrentDrive(char letter) override;

  // True when a fault of this operation strikes the call on `path` (and
  // records it). Used by the files this platform hands out.
  bool Strikes(Op op, const std::string& path);

 private:
  struct Armed {
    Fault fault;
    int seen;  // matching calls so far
  };
  Platform& inner_;
  std::vector<Armed> faults_;
};
