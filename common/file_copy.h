// Byte-for-byte copies of whole files, through one buffer taken for the
// copy and released after it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"

constexpr std::size_t kCopyBlock = 16384;

// Appends the bytes of the file at `path` to `out` unchanged. False when the
// file can't be opened (nothing written) or a write failed.
bool AppendFileBytes(Platform& platform, const std::string& path, TextFile& out,
                     std::size_t block = kCopyBlock);

// Copies `from` to `to` (replacing it). False when either can't be opened
// or a write failed.
bool CopyFileBytes(Platform& platform, const std::string& from, const std::string& to,
                   std::size_t block = kCopyBlock);
