/*
 * Wraps another platform so that calls matching an armed fault fail: each overridden operation
 * asks Strikes first and forwards only when nothing strikes, and every file the inner platform
 * opens is wrapped in a FaultyFile that checks reads, writes, closes and syncs the same way.
 * Strikes counts matching calls per fault, logs each strike and notes the errno text the real
 * system would give.
 */
#include "platform/fake/faulty_platform.h"

#include <cerrno>

#include "platform/failure_reason.h"
#include "platform/wildcard.h"

namespace {

const char* NameOf(FaultyPlatform::Op op) {
  switch (op) {
    case FaultyPlatform::Op::Open: return "open";
    case FaultyPlatform::Op::Read: return "read";
    case FaultyPlatform::Op::Write: return "write";
    case FaultyPlatform::Op::Close: return "close";
    case FaultyPlatform::Op::Sync: return "sync";
    case FaultyPlatform::Op::Delete: return "delete";
    case FaultyPlatform::Op::Rename: return "rename";
    case FaultyPlatform::Op::Place: return "place";
    case FaultyPlatform::Op::CreateFolder: return "create folder";
    case FaultyPlatform::Op::ChangeFolder: return "change folder";
    case FaultyPlatform::Op::WriteRights: return "write rights";
  }
  return "?";
}

// What the system would say of each fault: a full disk for a write, a
// refused right for a change, a broken disk for a read, a sync or a close.
int ErrorOf(FaultyPlatform::Op op) {
  switch (op) {
    case FaultyPlatform::Op::Write: return ENOSPC;
    case FaultyPlatform::Op::Read:
    case FaultyPlatform::Op::Close:
    case FaultyPlatform::Op::Sync: return EIO;
    case FaultyPlatform::Op::ChangeFolder: return ENOENT;
    default: return EACCES;
  }
}

class FaultyFile : public File {
 public:
  FaultyFile(FaultyPlatform& platform, std::unique_ptr<File> inner, std::string path)
      : platform_(platform), inner_(std::move(inner)), path_(std::move(path)) {}

  bool Read(void* buffer, std::size_t n, std::size_t& got) override {
    // A struck read claims nothing read and never touches the inner file.
    if (platform_.Strikes(FaultyPlatform::Op::Read, path_)) {
      got = 0;
      return false;
    }
    return inner_->Read(buffer, n, got);
  }
  bool Write(const void* buffer, std::size_t n) override {
    // Once full_ is set every later write fails without asking Strikes, so those failures are
    // neither counted against other faults nor listed in struck.
    if (full_ || platform_.Strikes(FaultyPlatform::Op::Write, path_)) {
      // Integer half: a struck 9-byte write leaves 4 bytes on disk; its own result is ignored,
      // since the call fails anyway.
      if (!full_) (void)inner_->Write(buffer, n / 2);  // half of it, as a filling disk takes
      full_ = true;
      NoteFailureReason(ErrnoReason(ENOSPC));
      return false;
    }
    return inner_->Write(buffer, n);
  }
  bool Seek(std::int64_t position) override { return inner_->Seek(position); }
  std::int64_t Tell() override { return inner_->Tell(); }
  std::int64_t Size() override { return inner_->Size(); }
  bool Close() override {
    // The inner file is closed first, so a struck close still releases it and only the reported
    // result changes.
    const bool closed = inner_->Close();
    return !platform_.Strikes(FaultyPlatform::Op::Close, path_) && closed;
  }
  bool Sync() override { return !platform_.Strikes(FaultyPlatform::Op::Sync, path_) && inner_->Sync(); }

 private:
  FaultyPlatform& platform_;
  std::unique_ptr<File> inner_;
  std::string path_;
  bool full_ = false;
};

}  // namespace

std::string FaultyPlatform::ReasonOf(Op op) { return ErrnoReason(ErrorOf(op)); }

bool FaultyPlatform::Strikes(Op op, const std::string& path) {
  bool strikes = false;
  // All armed faults are checked, so each matching fault counts the call even after another has
  // struck.
  for (Armed& armed : faults_) {
    if (armed.fault.op != op || !WildcardMatch(armed.fault.path, path)) continue;
    ++armed.seen;
    // With nth 3 only the third match strikes, since seen keeps rising past 3; nth 0 strikes every
    // match.
    if (armed.fault.nth == 0 || armed.seen == armed.fault.nth) strikes = true;
  }
  if (strikes) {
    struck.push_back(std::string(NameOf(op)) + " " + path);
    NoteFailureReason(ErrnoReason(ErrorOf(op)));
  }
  return strikes;
}

std::unique_ptr<File> FaultyPlatform::Open(const std::string& path, FileMode mode) {
  // A struck open never reaches the inner platform, so no file is created.
  if (Strikes(Op::Open, path)) return nullptr;
  std::unique_ptr<File> file = Inner().Open(path, mode);
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(*this, std::move(file), path);
}

bool FaultyPlatform::Delete(const std::string& path) {
  return !Strikes(Op::Delete, path) && Inner().Delete(path);
}

bool FaultyPlatform::Rename(const std::string& from, const std::string& to) {
  return !Strikes(Op::Rename, from) && Inner().Rename(from, to);
}

PlaceOutcome FaultyPlatform::PlaceNew(const std::string& from, const std::string& to) {
  // Matched on the destination; a strike reports Failed with nothing moved.
  return Strikes(Op::Place, to) ? PlaceOutcome::Failed : Inner().PlaceNew(from, to);
}

bool FaultyPlatform::CreateFolder(const std::string& path) {
  return !Strikes(Op::CreateFolder, path) && Inner().CreateFolder(path);
}

bool FaultyPlatform::CanWriteIn(const std::string& folder) {
  return !Strikes(Op::WriteRights, folder) && Inner().CanWriteIn(folder);
}

bool FaultyPlatform::SetCurrentFolder(const std::string& path) {
  return !Strikes(Op::ChangeFolder, path) && Inner().SetCurrentFolder(path);
}

bool FaultyPlatform::SetCurrentDrive(char letter) {
  // A change of drive is matched as the letter and a colon, so drive D meets a fault whose path is
  // "D:".
  return !Strikes(Op::ChangeFolder, std::string(1, letter) + ":") && Inner().SetCurrentDrive(letter);
}
