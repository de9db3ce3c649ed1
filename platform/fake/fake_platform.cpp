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

bool FakePlatform::StartHidden(const std::string& program,
                               const std::vector<std::string>& arguments) {
  started.push_back({program, arguments});
  if (onStart) return onStart(program, arguments);
  return Exists(program);
}
