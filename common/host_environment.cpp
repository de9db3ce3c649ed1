/*
 * Reads the host's small configuration files and forms its folder paths from the host root.
 * DeriveHostRoot comes first: ReadOwnCall, ReadUserSuffix and ReadHumanMode read files below that
 * root, and FormMailFolders needs hostRoot and userSuffix already filled in. A missing file gives
 * an empty result or a default rather than an error.
 */
#include "common/host_environment.h"

#include "common/text_util.h"
#include "platform/text_file.h"

namespace {

// The text after the first '=' with the blanks after it skipped, without
// its line end.
std::string ValueAfterEquals(const std::string& line) {
  std::size_t equals = line.find('=');
  std::string value;
  // When there is no '=' or only blanks follow it, the value stays empty. "$MYCALL = AB1CD-3\r\n"
  // gives "AB1CD-3".
  if (equals != std::string::npos) {
    std::size_t start = line.find_first_not_of(' ', equals + 1);
    if (start != std::string::npos) value = line.substr(start);
  }
  StripLineEnd(value);
  return value;
}

}  // namespace

bool DeriveHostRoot(const std::string& messagePath, std::string& hostRoot) {
  static const std::string kFolderName = "kestrum";
  // The search runs on a lower-cased copy of the same length, so the offset found applies to the
  // original path, whose prefix is then upper-cased: "c:\Kestrum\mail\x.txt" gives "C:\KESTRUM".
  std::size_t at = LowerAscii(messagePath).find(kFolderName);
  if (at == std::string::npos) return false;
  hostRoot = UpperAscii(messagePath.substr(0, at + kFolderName.size()));
  return true;
}

std::vector<std::string> ReadLocalBbsList(Platform& platform, const std::string& serverFolder) {
  std::vector<std::string> list;
  TextFile file;
  if (!file.Open(platform, serverFolder + "\\BBS.TXT", FileMode::Read)) return list;
  std::string line;
  // Lines after the twelfth are never read.
  while (list.size() < kMaxLocalBbs && file.ReadLine(line)) {
    StripLineEnd(line);
    list.push_back(line);
  }
  return list;
}

std::string ReadOwnCall(Platform& platform, const std::string& hostRoot,
                        std::vector<std::string>* bbsFallback) {
  TextFile file;
  if (!file.Open(platform, hostRoot + "\\PERSONAL.TXT", FileMode::Read)) return std::string();
  std::string line;
  while (file.ReadLine(line)) {
    if (line.find("$MYCALL") == std::string::npos) continue;
    std::string call = ValueAfterEquals(line);
    // Cuts at the first '-', dropping the SSID: "AB1CD-3" gives "AB1CD". Without a '-', find gives
    // npos and the whole value stays.
    call = call.substr(0, call.find('-'));
    if (bbsFallback && bbsFallback->empty()) {
      // Only lines after $MYCALL are searched, so a $BBS line above it is not found; the first
      // match is taken.
      while (file.ReadLine(line)) {
        if (line.find("$BBS") != std::string::npos) {
          bbsFallback->push_back(ValueAfterEquals(line));
          break;
        }
      }
    }
    return call;
  }
  return std::string();
}

std::string ReadUserSuffix(Platform& platform, const std::string& hostRoot) {
  TextFile file;
  std::string line;
  // A missing or empty user file leaves the suffix a lone backslash.
  if (!file.Open(platform, hostRoot + "\\user", FileMode::Read) || !file.ReadLine(line))
    return "\\";
  StripLineEnd(line);
  return line + "\\";
}

void FormMailFolders(HostEnvironment& env, SendFolder send) {
  env.extractFolder = env.hostRoot + "\\7extract";
  env.receiveFolder = env.hostRoot + "\\mail\\receive" + env.userSuffix;
  env.sendFolder = env.hostRoot + "\\mail\\send" + (send == SendFolder::UsersOwn ? env.userSuffix : "\\");
}

void ReadHumanMode(Platform& platform, HostEnvironment& env) {
  env.humanModeValue =
      platform.ReadProfileString("TERMINAL", "HUMAN_MODE", "FALSE", env.hostRoot + "\\packet.ini");
  // Compared exactly, so "true" in lower case leaves human mode off.
  env.humanMode = env.humanModeValue == "TRUE";
}
