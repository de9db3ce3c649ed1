// The state of one Tamsel run: one bulletin handed over by the host.
#pragma once

#include <string>
#include <vector>

#include "common/server_run.h"
#include "platform/text_file.h"
#include "tamsel/state/tamsel_flags.h"

constexpr std::size_t kTamselCommandWords = 20;
// Tamsel copies files in blocks of this size.
constexpr std::size_t kTamselCopyBlock = 16386;

struct TamselRun : ServerRun {
  TamselRun(Platform& p, SevenPlusEngine& e) : ServerRun(p, e) {}
  void Log(const std::string& text) override;

  TamselFlags flags;  // Tamsel.ini's three settings
  // Of the header a bulletin gives only from and fromBbs.

  const std::string& BulletinPath() const { return MessagePath(); }
};

// Appends a group of lines to Tamsel.log when debug is on. The log is
// opened and closed around each group, so that it is whole on disk whenever
// the engine or the archive checker runs.
void TamselLog(TamselRun& run, const std::string& text);
// Appends `heading` and then the bytes of the file at `path` (the engine's
// report) to Tamsel.log when debug is on.
void TamselLogFile(TamselRun& run, const std::string& heading, const std::string& path);

// The version the host and remote stations see: in the version box and in
// the footer. It stays as the host knows it; the release's own version
// (KESTRUM_RELEASE_VERSION) is what --version, "/info" and the check show.
inline constexpr char kTamselShownVersion[] = "20.R (32Bit)";

// The footer that ends every text Tamsel writes.
std::string TamselLongFooter();
// Tamsel's footer block: two line ends, the long footer and one more.
std::string TamselFooterBlock();
