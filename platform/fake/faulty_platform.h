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

#include "platform/forwarding_platform.h"

class FaultyPlatform : public ForwardingPlatform {
 public:
  enum class Op { Open, Read, Write, Close, Sync, Delete, Rename, Place, CreateFolder, ChangeFolder,
                  // a folder whose rights let this process add no file
                  WriteRights };

  // The system's words a fault of `op` leaves as the failure's reason.
  static std::string ReasonOf(Op op);

  struct Fault {
    Op op = Op::Open;
    // A pattern of '*' and '?' matched against the host path as the caller
    // wrote it, letter case not significant. For Read, Write and Close it is
    // the path the file was opened with; for Rename the source; for Place
    // (PlaceNew) the name the file is to take; for ChangeFolder the folder
    // (or "X:" for a change of drive); for WriteRights the folder asked
    // about.
    std::string path = "*";
    // The n-th matching call fails (1: the first). 0: every matching call.
    int nth = 1;
  };

  explicit FaultyPlatform(Platform& inner) : ForwardingPlatform(inner) {}

  void Add(const Fault& fault) { faults_.push_back({fault, 0}); }
  // "<operation> <path>" of every call that was made to fail, in order, so
  // that a test can see its fault struck the step it meant.
  std::vector<std::string> struck;


  // A write that fails writes half of its bytes first, as a disk that fills
  // up does, and every later write to that file fails too.
  [[nodiscard]] std::unique_ptr<File> Open(const std::string& path, FileMode mode) override;
  [[nodiscard]] bool Delete(const std::string& path) override;
  [[nodiscard]] bool Rename(const std::string& from, const std::string& to) override;
  [[nodiscard]] PlaceOutcome PlaceNew(const std::string& from, const std::string& to) override;
  [[nodiscard]] bool CreateFolder(const std::string& path) override;
  [[nodiscard]] bool CanWriteIn(const std::string& folder) override;
  [[nodiscard]] bool SetCurrentFolder(const std::string& path) override;
  [[nodiscard]] bool SetCurrentDrive(char letter) override;

  // True when a fault of this operation strikes the call on `path` (and
  // records it, and notes the system's words for it as the failure's
  // reason: "No space left on device" for a write, "Permission denied" for
  // a refused change, "Input/output error" for a read, a sync or a close,
  // "No such file or directory" for a change of folder). Used by the files
  // this platform hands out.
  bool Strikes(Op op, const std::string& path);

 private:
  struct Armed {
    Fault fault;
    int seen;  // matching calls so far
  };
  std::vector<Armed> faults_;
};
