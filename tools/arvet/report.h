// The report file arvet.rep: its text and how it is put in place.
//
//   line 1      status line (free text, read but not interpreted by the servers)
//   line 2...   name,date,time,compressed,uncompressed,
//
// Every line ends in CR LF and holds at most 78 characters before it; every
// member field is at most 31 characters and ends in a comma.
#pragma once

#include "tools/arvet/zip_listing.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace arvet {

inline constexpr std::size_t kMaxField = 31;
inline constexpr std::size_t kMaxLine = 78;
inline constexpr const char* kReportName = "arvet.rep";
inline constexpr const char* kReportTempName = "arvet.rep.tmp";

// "OK 2 members in TEST.ZIP", cut to the line limit.
std::string status_line_ok(std::size_t member_count, std::string_view archive_name);

// One member line without its line end. Commas and control characters in
// the name become '_'; the name is cut to 31 bytes (less if huge sizes
// would push the line past 78), never inside a UTF-8 character.
// Dates are YYYY-MM-DD and times HH:MM:SS in the archive's own (local)
// time; an archive without a time gives 0000-00-00 and 00:00:00.
std::string member_line(const Member& member);

// The whole report: the status line, then a line per member, all CR LF.
std::string render_report(std::string_view status, std::span<const Member> members);

// Writes `text` to arvet.rep.tmp in `folder`, flushes it to disk, renames
// it to arvet.rep and syncs the folder, so a reader never sees a partial
// report and a power cut can't take a whole one back. On failure the
// temporary file and any older arvet.rep are removed and false is returned.
bool write_report(const std::filesystem::path& folder, std::string_view text);

}  // namespace arvet
