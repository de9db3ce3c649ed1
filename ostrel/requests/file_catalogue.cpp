#include "ostrel/requests/file_catalogue.h"

#include "common/text_util.h"
#include "sevenplus/file_name_rule.h"

namespace {

constexpr std::size_t kCatalogueRead = 99;      // a requested file's look-up
constexpr std::size_t kCatalogueFolderRead = 80;  // an error report's look-up

std::string CataloguePath(const RunContext& run) { return run.env.serverFolder + "\\dirc.txt"; }

// The name a file line offers: up to its first blank or line end.
std::string FileLineName(const std::string& line) {
  std::string name = line.substr(0, line.find_first_of(" \n"));
  StripLineEnd(name);
  return name;
}

bool Readable(RunContext& run, const std::string& path) {
  return run.Os().Open(path, FileMode::Read) != nullptr;
}

}  // namespace

std::optional<std::string> DoHtmlDirs(RunContext& run, const std::string& name) {
  SetStatusLabel(run, "Do Html Dirs");
  // Only a plain name can lie in a folder; anything else is in none.
  if (!kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded)) return std::nullopt;
  for (const FolderEntry& entry : run.Os().ListFolder(run.env.hostRoot, "htm*")) {
    if (!entry.isFolder) continue;
    const std::string folder = run.env.hostRoot + "\\" + entry.name;
    if (Readable(run, folder + "\\" + name)) return folder;
  }
  return std::nullopt;
}

ListedFile FindListedFile(RunContext& run, const std::string& name) {
  ListedFile result;
  TextFile catalogue;
  if (!catalogue.Open(run.Os(), CataloguePath(run), FileMode::Read)) {
    result.outcome = ListedFile::Outcome::NoCatalogue;
    return result;
  }
  // A name from a remote station names one file in its folder or none.
  if (!kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded)) return result;
  bool listed = false;
  bool found = false;
  std::string folder;  // none until the first folder line
  std::string line;
  while (!listed && catalogue.ReadLine(line, kCatalogueRead)) {
    if (line[0] == ' ') continue;
    if (line[0] == '&') {
      folder = line.substr(1, line.find_first_of(" \n") - 1);
      if (folder.empty() || folder.back() != '\\') folder += '\\';
      DebugLog(run, Format("Found Directory in Dirc as %s\n", folder.c_str()));
      continue;
    }
    const std::string offered = FileLineName(line);
    DebugLog(run, Format("Read Filename %s\n", offered.c_str()));
    if (!EqualsIgnoringCase(offered, name)) continue;
    listed = true;
    // A file line before the first folder line is listed but never found.
    if (folder.empty()) break;
    const std::string path = folder + name;
    DebugLog(run, Format("********* Selection Matched **********\nNow looking for %s\n", path.c_str()));
    if (Readable(run, path)) {
      found = true;
      result.path = path;
    } else {
      DebugLog(run, "******Oops Its not there!******\n");
    }
  }
  catalogue.Close();
  if (found) {
    result.outcome = ListedFile::Outcome::Found;
    return result;
  }
  if (auto html = DoHtmlDirs(run, name)) {
    DebugLog(run, "**** Found it in HTML* dir ****\n");
    result.outcome = ListedFile::Outcome::Found;
    result.inHtmlFolder = true;
    result.path = *html + "\\" + name;
    return result;
  }
  result.outcome = listed ? ListedFile::Outcome::ListedMissing : ListedFile::Outcome::NotListed;
  return result;
}

FileFolder FindFileFolder(RunContext& run, const std::string& name) {
  FileFolder result;
  const bool plain = kestrum::IsPlainFileName(name, kestrum::NameUse::Decoded);
  TextFile catalogue;
  if (!catalogue.Open(run.Os(), CataloguePath(run), FileMode::Read)) {
    result.noCatalogue = true;
    return result;
  }
  std::string folder;  // the group being read; none before the first folder line
  std::string line;
  while (plain && !result.folder && catalogue.ReadLine(line, kCatalogueFolderRead)) {
    if (line[0] == '&') {
      folder = line.substr(1);
      StripLineEnd(folder);
      if (!folder.empty() && folder.back() == '\\') folder.pop_back();
      DebugLog(run, Format("Found dir as %s : Looking for %s\\%s\n", folder.c_str(), folder.c_str(),
                           name.c_str()));
      continue;
    }
    // Only a file the group lists is offered from its folder.
    if (folder.empty() || line[0] == ' ' || !EqualsIgnoringCase(FileLineName(line), name)) continue;
    if (Readable(run, folder + "\\" + name)) {
      DebugLog(run, "******** Found it ********\n");
      result.folder = folder;
    }
  }
  catalogue.Close();
  if (result.folder) return result;
  if (auto html = DoHtmlDirs(run, name)) {
    DebugLog(run, "**** Found it in HTML* dir ****\n");
    result.folder = *html;
  }
  return result;
}
