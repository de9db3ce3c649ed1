// arvet: lists the members of a ZIP archive into <report folder>/arvet.rep
// for the mail servers. Usage: arvet <archive path> <report folder>
//
// Exit status: 0 report lists the archive; 1 report holds only an error
// status line; 2 no report written (bad arguments, no such report folder,
// or the report could not be written).
#include "tools/arvet/host_path.h"
#include "tools/arvet/report.h"
#include "tools/arvet/zip_listing.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/host_paths.h"
#include "release_version.h"

namespace {

constexpr int kListed = 0;
constexpr int kArchiveError = 1;
constexpr int kNoReport = 2;

const char kHelp[] = R"(Usage: arvet <archive path> <report folder>
       arvet --help | --version

The archive checker of the Ostrel and Tamsel mail servers on Linux: lists
the members of a ZIP archive into <report folder>/arvet.rep, which the
servers copy into the operator's note about a received archive. Install
it in the host's folder under the name the servers start:

    cp arvet /srv/station/KESTRUM/arvet.exe

Both arguments are host paths as the servers write them, mapped through
KESTRUM_DRIVES as for the servers:

    arvet 'C:\KESTRUM\7decode\TEST.ZIP' 'C:\KESTRUM\servers\receive'

The report's first line is a status ("OK 2 members in TEST.ZIP" or
"ERROR ..."), then one line per member: name,date,time,compressed,
uncompressed, (CR LF line ends). It is written whole: under a work name
first, then moved into place.

Exit status: 0 the report lists the archive; 1 the report holds only an
error status line; 2 no report written (bad arguments, no such report
folder, or the report could not be written).
)";

}  // namespace

int main(int argc, char** argv) {
  // Help and version are handled before the argument count is checked; when AnswerHelpOrVersion
  // returns true the tool exits 0 without writing any report.
  if (AnswerHelpOrVersion(argc, argv, "arvet", kHelp)) return 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: arvet <archive path> <report folder>\n");
    return kNoReport;
  }
  // Drive map problems are printed but not fatal: arvet goes on with whatever map it got.
  std::vector<std::string> drive_problems;
  HostPaths paths(HostPaths::DriveMapFromEnvironment(&drive_problems));
  for (const std::string& problem : drive_problems)
    std::fprintf(stderr, "arvet: KESTRUM_DRIVES: %s\n", problem.c_str());

  // The report folder is checked first and must resolve to an existing directory, so a missing
  // folder, an unmapped drive letter or a plain file all end with status 2 and nothing written.
  struct stat info {};
  const auto folder = paths.ResolveExisting(argv[2], &info);
  if (!folder || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "arvet: report folder %s does not exist\n", argv[2]);
    return kNoReport;
  }

  std::string status;
  std::vector<arvet::Member> members;
  int result = kListed;
  // An archive path that does not resolve gets the same "cannot open" text that list_archive gives
  // for a path that is not a regular file.
  if (const auto archive = paths.ResolveExisting(argv[1]); !archive) {
    status = "ERROR cannot open archive";
    result = kArchiveError;
  } else if (auto listing = arvet::list_archive(*archive); auto* error = std::get_if<arvet::ListingError>(&listing)) {
    status = std::move(error->text);
    result = kArchiveError;
  } else {
    members = std::move(std::get<std::vector<arvet::Member>>(listing));
    // The name comes from the host path as given, not from the resolved file, so
    // C:\KESTRUM\7decode\TEST.ZIP reports TEST.ZIP even when the file on disk is test.zip.
    status = arvet::status_line_ok(members.size(), arvet::host_base_name(argv[1]));
  }

  // The report is written on errors too, so a report from an earlier archive is not left standing;
  // if writing fails, write_report has already removed the temporary file and any old arvet.rep.
  if (!arvet::write_report(*folder, arvet::render_report(status, members))) {
    std::fprintf(stderr, "arvet: cannot write the report in %s\n", folder->c_str());
    return kNoReport;
  }
  if (result != kListed) std::fprintf(stderr, "arvet: %s: %s\n", argv[1], status.c_str());
  return result;
}
