// A stand-in for the 7PLUS engine whose outcome a test controls: it records
// each command line with the folder it was run in, then runs the script.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/seven_plus_engine.h"
#include "platform/platform.h"

class ScriptedEngine : public SevenPlusEngine {
 public:
  explicit ScriptedEngine(Platform& platform) : platform_(platform) {}
  [[nodiscard]] int Do7plus(const std::string& commandLine) override {
    commandLines.push_back(commandLine);
    folders.push_back(platform_.CurrentFolder());
    return script ? script(commandLine) : 2;
  }
  std::vector<std::string> commandLines;
  std::vector<std::string> folders;
  std::function<int(const std::string&)> script;

 private:
  Platform& platform_;
};
