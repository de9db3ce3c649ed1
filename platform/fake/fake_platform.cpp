/*
 * Records sleeps, message boxes and starts in public vectors; each started program refers to its
 * entry in started by index, so a test can read or change it later.
 */
#include "platform/fake/fake_platform.h"

#include <utility>

FakePlatform::FakePlatform(HostPaths::DriveMap drives) : PosixPlatform(std::move(drives)) {
  const auto& mapped = Paths().Drives();
  if (!mapped.empty()) {
    HostPaths::Location root;
    root.drive = mapped.count('C') ? 'C' : mapped.begin()->first;
    Paths().SetCurrent(root);
  }
}

void FakePlatform::Sleep(int milliseconds) {
  sleeps.push_back(milliseconds);
  if (onSleep) onSleep(milliseconds);
}

void FakePlatform::ShowMessageBox(const std::string& text, const std::string& caption,
                                  BoxIcon icon) {
  messageBoxes.push_back({text, caption, icon});
}

namespace {

class FakeStartedProgram : public StartedProgram {
 public:
  FakeStartedProgram(FakePlatform& platform, std::size_t call) : platform_(platform), call_(call) {}
  bool Running() override { return platform_.keepRunning && !platform_.started[call_].ended; }
  // Always reports success; the ended mark is set only while Running, so with keepRunning off it
  // stays false.
  bool End() override {
    if (Running()) platform_.started[call_].ended = true;
    return true;
  }

 private:
  FakePlatform& platform_;
  // An index, not a reference, because later starts may grow started and move its elements.
  std::size_t call_;
};

}  // namespace

std::unique_ptr<StartedProgram> FakePlatform::StartHidden(const std::string& program,
                                                          const std::vector<std::string>& arguments) {
  // Recorded before the outcome is known, so refused starts are listed too.
  started.push_back({program, arguments});
  const bool ok = onStart ? onStart(program, arguments) : Exists(program);
  if (!ok) return nullptr;
  return std::make_unique<FakeStartedProgram>(*this, started.size() - 1);
}
