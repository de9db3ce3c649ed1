// dirc.txt and the htm* folders, checked as the file service reads them: a
// file request reads the catalogue 99 characters at a time and takes the
// first line that names the file; an error report's look-up reads it 80
// at a time and takes a folder line whole. Each folder is listed once, so
// that a catalogue of many thousand lines is checked in one pass.
#include <map>
#include <set>

#include "common/station_check/station_checks.h"
#include "common/text_util.h"
#include "ostrel/check/check_steps.h"
#include "ostrel/requests/senders.h"
#include "platform/text_file.h"
#include "sevenplus/file_name_rule.h"

namespace {

// The most one ReadLine call in Run takes; a catalogue line longer than this comes in several
// pieces, and a file request reads each piece as a line of its own.
constexpr std::size_t kRequestRead = 99;  // a file request's look-up
constexpr std::size_t kReportRead = 80;   // an error report's look-up
// The most 7PLUS parts one file may be cut into; with BytesPerPart it bounds the largest binary
// file that FileLine accepts.
constexpr std::int64_t kMostParts = 255;

// The bytes of a file in one 7PLUS part for a "7plus part size", as our
// engine takes it: a size outside 213 to 36000 gives its default.
std::int64_t BytesPerPart(int partSize) {
  // Part sizes below 213 give 138 * 62 = 8556 bytes.
  if (partSize < 213) return 138 * 62;
  // Sizes above 36000 count as 36000: 36000 / 71 = 507, minus 2 is 505, times 62 is 31310 bytes. A
  // size of 5000 gives 70 - 2 = 68, so 4216 bytes.
  return static_cast<std::int64_t>(std::min(partSize, 36000) / 71 - 2) * 62;
}

// One folder's listing, made once and kept. there is false when the folder is missing. files holds
// its plain files but no subfolders, keyed by upper-case name, so catalogue names match them in
// any case.
struct FolderFiles {
  bool there = false;
  std::map<std::string, FolderEntry> files;  // by upper-case name
};

// HtmFolders must run before Run, because FileLine searches htm_ for another copy of a missing
// file and htm_ stays empty until HtmFolders fills it. problems_ counts only the catalogue's own
// problems, which decide whether Run reports the catalogue as fine; HtmFolders writes to report_
// directly.
class CatalogueCheck {
 public:
  CatalogueCheck(Platform& station, CheckReport& report, const HostEnvironment& env,
                 const OstrelSettings& settings)
      : station_(station), report_(report), env_(env), settings_(settings),
        path_(env.serverFolder + "\\dirc.txt") {}

  bool Run();
  void HtmFolders();

 private:
  const FolderFiles& Folder(const std::string& folder);
  void FolderLine(int line, const std::string& text);
  void FileLine(int line, const std::string& text);
  void Problem(int line, const std::string& what, const std::string& effect, const std::string& mend) {
    ++problems_;
    report_.Problem(path_ + Format(" line %d ", line) + what, effect, mend);
  }

  Platform& station_;
  CheckReport& report_;
  const HostEnvironment& env_;
  const OstrelSettings& settings_;
  std::string path_;
  std::map<std::string, FolderFiles> folders_;  // by upper-case path
  // Kept across the whole catalogue, not per folder, so the same name under two folders is a
  // duplicate too.
  std::map<std::string, int> listed_;           // upper-case name -> its first line
  // Empty before the first "&" line, and after an "&" line that names no folder.
  std::string folder_;                          // the group being read, with its backslash
  bool folderThere_ = false;
  int files_ = 0;
  int problems_ = 0;
  std::vector<std::pair<std::string, std::set<std::string>>> htm_;  // folder, its files' upper-case names
};

// Returns the cached listing or makes it. A missing folder is cached too (there false), so a
// catalogue naming one folder on many lines tests and lists it once.
const FolderFiles& CatalogueCheck::Folder(const std::string& folder) {
  const std::string key = UpperAscii(folder);
  auto found = folders_.find(key);
  if (found != folders_.end()) return found->second;
  FolderFiles& files = folders_[key];
  std::string bare = folder;
  // The trailing backslash goes for the look-up except on a drive root: "C:\FILES\" becomes
  // "C:\FILES", while "C:\" stays as it is.
  if (bare.size() > 3 && bare.back() == '\\') bare.pop_back();
  files.there = IsFolderPath(station_, bare);
  if (files.there)
    for (const FolderEntry& entry : station_.ListFolder(bare, "*"))
      if (!entry.isFolder) files.files.emplace(UpperAscii(entry.name), entry);
  return files;
}

void CatalogueCheck::FolderLine(int line, const std::string& text) {
  // Drops the "&". whole is what an error report's look-up takes as the folder; folder is the part
  // before the first blank, which a file request takes.
  std::string whole = text.substr(1);
  StripLineEnd(whole);
  const std::string folder = whole.substr(0, whole.find(' '));
  // folder_ ends in a backslash so that folder_ + a file name is a path: "C:\FILES" becomes
  // "C:\FILES\".
  folder_ = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
  // Cleared first so that file lines under a rejected folder line are never checked against the
  // folder before it.
  folderThere_ = false;
  // folder_ is empty here as well, so FileLine reports each file under this line as standing
  // before any folder line.
  if (folder.empty()) {
    Problem(line, "is an \"&\" line without a folder.",
            "The file lines after it, up to the next \"&\" line, are answered \"listed but not "
            "available\", each with a note to you.",
            "Write the folder's full path right after the \"&\", as &C:\\FILES\\TEXTS.");
    return;
  }
  // A path without "X:" at its start, such as "\FILES", is reported, but checking goes on and the
  // folder is still looked up below.
  if (folder.size() < 2 || folder[1] != ':' || UpperAscii(folder[0]) < 'A' || UpperAscii(folder[0]) > 'Z')
    Problem(line, "names the folder " + folder + " without its drive letter.",
            "Runs look for it in whatever folder they are working in at the time: the files "
            "listed under it are mostly not found.",
            "Write the folder's full path with its drive letter, as &C:\\FILES\\TEXTS.");
  // The two sizes differ only when something follows the first blank, a trailing blank included.
  // The 80-character test runs only when nothing does, so one line gets at most one of these two
  // problems.
  if (whole.size() != folder.size())
    Problem(line, "has blanks or text after the folder " + folder + ".",
            "File requests find the folder, but error reports about its files are not answered "
            "(their look-up takes the whole line as the folder).",
            "Put nothing after the folder's path on an \"&\" line.");
  else if (text.size() > kReportRead)
    Problem(line, "is longer than 80 characters.",
            "File requests find the folder, but error reports about its files are not answered "
            "(their look-up reads 80 characters of a line).",
            "Move the files to a folder with a shorter path.");
  // Goes through the cache, which FileLine reuses for every file under this folder.
  folderThere_ = Folder(folder_).there;
  if (!folderThere_)
    Problem(line, "names the folder " + folder + ", which is not there.",
            "Every file listed under it is answered \"listed but not available\", each request "
            "with a note to you.",
            "Make the folder and put the files into it, or correct the path.");
}

void CatalogueCheck::FileLine(int line, const std::string& text) {
  // The name ends at the first blank or line end; the rest of the line is not read here.
  std::string name = text.substr(0, text.find_first_of(" \n"));
  StripLineEnd(name);
  if (name.empty()) return;  // an empty line names no file
  // Counts every named file line, including those reported below; the count appears only in the
  // fine message.
  ++files_;
  if (!kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded)) {
    Problem(line, "offers \"" + name + "\", a name no request can ask for.",
            "Requests for it are answered as not on offer.",
            "Give the file a plain name (no blanks, commas, folders or device names like CON) "
            "and list it under that name.");
    return;
  }
  const std::string key = UpperAscii(name);
  // The match ignores case: "readme.txt" after "README.TXT" is a duplicate, and only the first
  // line's number is kept.
  const auto first = listed_.find(key);
  if (first != listed_.end()) {
    Problem(line, Format("lists %s again (first on line %d).", name.c_str(), first->second),
            Format("Only line %d counts: this line is never used.", first->second),
            Format("Remove one of lines %d and %d.", first->second, line));
    return;
  }
  // Registered before the folder checks, so a name listed under a missing folder still counts as
  // listed for later lines.
  listed_.emplace(key, line);
  if (folder_.empty()) {
    Problem(line, "lists " + name + " before the first \"&\" folder line.",
            "Requests for it are answered \"listed but not available\", each with a note to you.",
            "Put an \"&\" line with the file's folder before it.");
    return;
  }
  if (!folderThere_) return;  // said at the folder line
  const FolderFiles& files = Folder(folder_);
  const auto file = files.files.find(key);
  if (file == files.files.end()) {
    std::string elsewhere;
    // Takes the first htm folder, in HtmFolders' order, that offers the name.
    for (const auto& [htm, names] : htm_)
      if (elsewhere.empty() && names.count(key)) elsewhere = htm;
    Problem(line, "lists " + name + ", which is not in " + folder_.substr(0, folder_.size() - 1) + ".",
            elsewhere.empty() ? "Requests for it are answered \"listed but not available\", each "
                                "with a note to you."
                              : "Requests get the copy in " + elsewhere + " instead.",
            "Put the file into the folder, or correct or remove the line.");
    return;
  }
  const std::int64_t largest = kMostParts * BytesPerPart(settings_.sevenPlusPartSize);
  // The size test comes first, so IsBinaryFile runs only on files over the limit; files it does
  // not find binary pass at any size.
  if (file->second.size > largest && IsBinaryFile(station_, folder_ + file->second.name))
    Problem(line, "lists " + name + ", a binary file of " + std::to_string(file->second.size) +
                      Format(" bytes: more than 255 7PLUS parts of the 7plus part size (%d) hold.",
                             settings_.sevenPlusPartSize),
            "Requests for the whole file are answered \"can't be served\"; single parts can't be "
            "made either.",
            "Raise the 7plus part size in Ostrel.ini (at most 36000 bytes, which carries files up "
            "to " + std::to_string(kMostParts * BytesPerPart(36000)) + " bytes), or offer the file in "
            "smaller pieces.");
}

bool CatalogueCheck::Run() {
  TextFile catalogue;
  // This problem goes to the report directly, without counting in problems_.
  if (!catalogue.Open(station_, path_, FileMode::Read)) {
    report_.Problem("The file catalogue " + path_ + " is missing.",
                    "Every \"/REQFIL\" and \"/REQDIR\" is answered \"can't be served\", each with a "
                    "note to you; error reports about files sent from here are not answered.",
                    "Write the catalogue (see the operator's guide, \"Offering files\"), or copy "
                    "the sample dirc.txt and change it.");
    return false;
  }
  // line counts whole lines; every piece of a long line shares that line's number.
  int line = 1;
  bool continuing = false;
  std::string text;
  while (catalogue.ReadLine(text, kRequestRead)) {
    const bool continued = continuing;
    continuing = !EndsWithLineEnd(text);
    const int at = line;
    if (!continuing) ++line;
    if (continued) {
      // The rest of a long line: a request's look-up reads it as a line.
      if (text[0] != ' ' && text[0] != '\n' && text[0] != '&')
        Problem(at, "is longer than 99 characters.",
                "Its rest, from the 100th character on, is read as a file line offering \"" +
                    text.substr(0, text.find_first_of(" \n")) + "\".",
                "Shorten the line: a file's description fits on one line.");
      continue;
    }
    // Lines beginning with a blank are not checked.
    if (text[0] == ' ') continue;
    if (text[0] == '&')
      FolderLine(at, text);
    else
      FileLine(at, text);
  }
  // Any catalogue problem suppresses the fine message; problems found in the htm folders do not.
  if (problems_ == 0)
    report_.Fine(Format("The file catalogue %s offers %d files, each in its folder.", path_.c_str(), files_));
  return true;
}

void CatalogueCheck::HtmFolders() {
  // Within one folder's run, the first htm folder in listing order keeps each name; later copies
  // are reported and left out.
  std::map<std::string, std::string> firstFolder;  // upper-case name -> htm folder that serves it
  for (const FolderEntry& entry : station_.ListFolder(env_.hostRoot, "htm*")) {
    if (!entry.isFolder) continue;
    const std::string folder = env_.hostRoot + "\\" + entry.name;
    std::set<std::string> names;
    int offered = 0;
    for (const FolderEntry& file : station_.ListFolder(folder, "*")) {
      // Subfolders and names beginning with a dot are not counted as offered.
      if (file.isFolder || file.name[0] == '.') continue;
      const std::string key = UpperAscii(file.name);
      // Names that fail the rule are reported and kept out of names, so FileLine never points a
      // request at them.
      if (!kestrum::IsPlainFileName(file.name, kestrum::NameUse::Decoded)) {
        report_.Problem(folder + "\\" + file.name + " has a name no request can ask for.",
                        "Nobody can fetch it.", "Give it a plain name (no blanks, commas or device names).");
        continue;
      }
      // emplace keeps the existing entry on a duplicate, so served.first->second is the folder
      // that wins.
      const auto served = firstFolder.emplace(key, folder);
      if (!served.second) {
        report_.Problem(file.name + " lies in two htm folders: " + served.first->second + " and " + folder + ".",
                        "Requests get the copy in " + served.first->second + " only.",
                        "Keep one of them.");
        continue;
      }
      names.insert(key);
      ++offered;
    }
    report_.Note(Format("%s: anyone may ask for its %d file%s by name, listed or not.", folder.c_str(), offered,
                        offered == 1 ? "" : "s"));
    // htm_ keeps the folders in listing order, which is the order FileLine searches.
    htm_.emplace_back(folder, names);
  }
}

}  // namespace

void CheckCatalogue(Platform& station, CheckReport& report, const HostEnvironment& env,
                    const OstrelSettings& settings) {
  CatalogueCheck check(station, report, env, settings);
  // HtmFolders runs first so that htm_ is filled when Run's file lines look for copies elsewhere.
  check.HtmFolders();
  check.Run();
}
