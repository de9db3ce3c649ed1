// Ostrel.ini: the operator's settings, found by position (the names in
// front of '=' are for the operator only).
#pragma once

#include <string>

#include "platform/platform.h"

constexpr int kOstrelIniVersion = 18;
constexpr int kMaxDailyParts = 10;
// A text is cut after whole lines, and a line read takes at most 100 bytes
// of the file: a smaller text part size would count more parts than the
// text has lines and send the surplus parts empty.
constexpr int kSmallestTextPart = 100;

struct OstrelSettings {
  bool ackService = false;
  bool debug = false;
  bool overwriteDecoded = true;
  bool archiveSevenPlus = true;
  bool longFooter = true;
  bool spreadHours = true;
  int textPartSize = 0;
  int sevenPlusPartSize = 0;
  int dailyPartLimit = 0;
  int maxBinarySize = 0;
  std::string languageFile;
  std::string configPath;  // Ostrel.ini itself, read again for the ignore list
};

enum class SettingsOutcome { Read, Missing, WrongVersion };

// Reads Ostrel.ini in the server folder. The caller tells the operator
// about a missing file or a wrong version (the section boxes of the settings
// reader show from here).
[[nodiscard]] SettingsOutcome ReadOstrelSettings(Platform& platform, const std::string& serverFolder,
                                   OstrelSettings& settings);
