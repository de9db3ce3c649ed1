// Reads the central directory of a ZIP archive through libzip.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace arvet {

struct Member {
  std::string name;                 // path inside the archive, as libzip reports it (UTF-8)
  std::optional<std::time_t> mtime; // absent if the archive does not say
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
};

// Why an archive could not be listed; `text` is ready for the status line.
struct ListingError {
  std::string text;
};

// Lists the archive's members in central directory order. Folder entries
// (names ending in '/') are left out: the files' own paths already show
// the folders.
std::variant<std::vector<Member>, ListingError> list_archive(const std::filesystem::path& archive);

}  // namespace arvet
