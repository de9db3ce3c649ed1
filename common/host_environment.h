// Where the host keeps its folders and what its small files say about the
// station. Both servers learn the host's root from the path of the message
// they were handed; every other folder follows from it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

struct HostEnvironment {
  std::string hostRoot;       // e.g. C:\KESTRUM
  std::string serverFolder;   // the running server's own folder below hostRoot\servers
  std::vector<std::string> localBbs;  // BBSs that count as home (BBS.TXT), when the server reads them
  std::string ownCall;        // the station's callsign without SSID
  std::string userSuffix;     // "\" or "\<user>\"
  std::string receiveFolder;  // ends with a backslash
  std::string sendFolder;     // ends with a backslash
  std::string extractFolder;  // hostRoot\7extract
  bool humanMode = false;     // the host's terminal runs in human mode (bulletins carry two more header lines)
  std::string humanModeValue = "FALSE";  // HUMAN_MODE as read
};

constexpr std::size_t kMaxLocalBbs = 12;

// The message path up to and including the first "kestrum" (any letter
// case), upper case. False when the path holds no such folder name.
bool DeriveHostRoot(const std::string& messagePath, std::string& hostRoot);

// BBS.TXT in the server folder: up to 12 lines, each without its line end.
std::vector<std::string> ReadLocalBbsList(Platform& platform, const std::string& serverFolder);

// $MYCALL from PERSONAL.TXT in the host root (without SSID, letter case as
// written). When `bbsFallback` is given and `localBbs` is empty, a later
// $BBS line becomes the single local BBS.
std::string ReadOwnCall(Platform& platform, const std::string& hostRoot,
                        std::vector<std::string>* bbsFallback);

// "\" plus the first line of the host's user file and "\", or "\" alone.
std::string ReadUserSuffix(Platform& platform, const std::string& hostRoot);

// Where the host's outgoing messages go: the one send folder, or the
// user's own below it.
enum class SendFolder {
  Shared,      // hostRoot\mail\send\ (personal replies)
  UsersOwn,    // hostRoot\mail\send<userSuffix> (bulletin correction requests)
};

// The extract folder and the mail folders: receive with the user suffix,
// send as `send` says.
void FormMailFolders(HostEnvironment& env, SendFolder send);

// HUMAN_MODE of [TERMINAL] in the host's packet.ini; on only for "TRUE".
void ReadHumanMode(Platform& platform, HostEnvironment& env);
