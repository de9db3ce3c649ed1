// Byte-for-byte copies of whole files, through one buffer taken for the
// copy and released after it. A read error is never taken for the end of
// the file.
#pragma once

#include <cstddef>
#include <string>

#include "common/complete_file.h"
#include "platform/platform.h"
#include "platform/text_file.h"

constexpr std::size_t kCopyBlock = 16384;

enum class CopyOutcome {
  Copied,   // every byte is in the target
  Missing,  // the source can't be opened; nothing was written
  NoTarget, // the target can't be created; nothing was written
  Failed,   // a read or a write failed part way
};

// Appends the bytes of the file at `path` to `out` unchanged.
[[nodiscard]] CopyOutcome AppendFileBytes(Platform& platform, const std::string& path, TextFile& out,
                            std::size_t block = kCopyBlock);

// Copies `from` to `to` through `workPath` (see CompleteFile), replacing
// `to` only once the copy is complete. Nothing of a failed copy is left
// behind.
[[nodiscard]] CopyOutcome CopyFileBytes(Platform& platform, const std::string& from, const std::string& to,
                          const std::string& workPath, std::size_t block = kCopyBlock);
