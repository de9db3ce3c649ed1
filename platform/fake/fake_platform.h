// A Platform for tests: the real file system (drives mapped into a temporary
// folder), with the clock, waiting, windows and program starts recorded
// instead of done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"

class FakePlatform : public PosixPlatform {
 public:
  // The current drive starts as drive C (or the first mapped drive) at its
  // root. Only the recorded state is set: the process's working directory is
  // left alone until SetCurrentFolder or SetCurrentDrive is called.
  explicit FakePlatform(HostPaths::DriveMap drives);

  // The clock stands still at what was set last (default 2024-01-01 12:00:00).
  void SetNow(const LocalTime& time) { now_ = time; }
  LocalTime Now() override { return now_; }

  // Recorded, never waits; onSleep (when set) runs after recording, with the
  // milliseconds asked for.
  void Sleep(int milliseconds) override;
  std::vector<int> sleeps;
  std::function<void(int)> onSleep;

  void SetStatusTitle(const std::string& title) override { statusTitles.push_back(title); }
  std::vector<std::string> statusTitles;

  struct MessageBoxCall {
    std::string text;
    std::string caption;
    BoxIcon icon = BoxIcon::None;
  };
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      BoxIcon icon) override;
  std::vector<MessageBoxCall> messageBoxes;

  // Recorded; nothing is run. onStart (when set) plays the program and
  // tells whether it started; without it the start succeeds when the
  // program file exists. A started program counts as running until it is
  // ended when keepRunning is set, else as ended at once.
  struct StartCall {
    std::string program;
    std::vector<std::string> arguments;
    bool ended = false;  // End() was called while it ran
  };
  [[nodiscard]] std::unique_ptr<StartedProgram> StartHidden(const std::string& program,
                                              const std::vector<std::string>& arguments) override;
  std::vector<StartCall> started;
  std::function<bool(const std::string&, const std::vector<std::string>&)> onStart;
  bool keepRunning = false;

 private:
  LocalTime now_{2024, 1, 1, 12, 0, 0};
};
