/*
 * Reads Ostrel.ini by position: a version number, the ack switch, five flags, then the sizes
 * section and the language section, and at the end clamps the daily limit and text part size.
 */
#include "ostrel/state/ostrel_settings.h"

#include "common/settings_reader.h"
#include "platform/text_file.h"

SettingsOutcome ReadOstrelSettings(Platform& platform, const std::string& serverFolder,
                                   OstrelSettings& settings) {
  settings.configPath = serverFolder + "\\Ostrel.ini";
  TextFile file;
  if (!file.Open(platform, settings.configPath, FileMode::Read)) return SettingsOutcome::Missing;
  // Any other version stops the read before any setting is taken; configPath is already set for
  // the caller's box.
  if (ReadIntSetting(file) != kOstrelIniVersion) return SettingsOutcome::WrongVersion;
  settings.ackService = ReadIntSetting(file) != 0;
  bool* const flags[] = {&settings.debug, &settings.overwriteDecoded, &settings.archiveSevenPlus,
                         &settings.longFooter, &settings.spreadHours};
  // The order of this list is the order of the file; only exactly 1 turns a flag on, so 2 reads as
  // false.
  for (bool* flag : flags) *flag = ReadIntSetting(file) == 1;

  SeekSection(platform, file, "sizes");
  settings.textPartSize = ReadIntSetting(file);
  settings.sevenPlusPartSize = ReadIntSetting(file);
  settings.dailyPartLimit = ReadIntSetting(file);
  settings.maxBinarySize = ReadIntSetting(file);

  SeekSection(platform, file, "Lang");
  ReadWordSetting(file, settings.languageFile);

  // A limit of 0 or 25 both become kMaxDailyParts (10).
  if (settings.dailyPartLimit > kMaxDailyParts || settings.dailyPartLimit < 1)
    settings.dailyPartLimit = kMaxDailyParts;
  // 0 or less still means "never cut".
  if (settings.textPartSize > 0 && settings.textPartSize < kSmallestTextPart)
    settings.textPartSize = kSmallestTextPart;
  return SettingsOutcome::Read;
}
