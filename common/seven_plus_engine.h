// The binding to the 7PLUS engine. The servers reach it only through
// SevenPlusEngine, so that tests can script what the engine leaves behind.
#pragma once

#include <string>

class SevenPlusEngine {
 public:
  virtual ~SevenPlusEngine() = default;
  // Runs one engine command line in the process's current folder and
  // returns the engine's result code.
  [[nodiscard]] virtual int Do7plus(const std::string& commandLine) = 0;
};

// The engine linked into the program (Do_7plus).
class LinkedSevenPlusEngine : public SevenPlusEngine {
 public:
  [[nodiscard]] int Do7plus(const std::string& commandLine) override;
};

// The debug log's text for a result code, line end included.
std::string SevenPlusResultText(int code);

// True for a result code that says the system kept the engine from its
// work (a write that failed: a full or failing disk), not the data it was
// given; the engine then used up nothing.
[[nodiscard]] bool IsSystemFailure(int code);
