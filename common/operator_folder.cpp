/*
 * Lists a folder's file names in lower case, tells which of them the 7PLUS engine makes for a base
 * name, deletes those one call made, and turns a set of names into one slash-joined record field
 * and back. A caller takes NamesIn before the engine runs and hands that set to
 * RemoveWhatTheEngineMade afterwards, so that only names absent before are deleted.
 */
#include "common/operator_folder.h"

#include <cctype>

#include "common/failure.h"
#include "common/text_util.h"

namespace {

// A name the engine takes for one correction file: base.cor, base.c01 ...
bool IsCorrectionFile(const std::string& lowerName) {
  const std::size_t dot = lowerName.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = lowerName.substr(dot + 1);
  // The extension is "cor", or "c" and two hex digits: "c01" and "c1f" match, while "c1g" and
  // "cx1" do not.
  return extension == "cor" || (extension.size() == 3 && extension[0] == 'c' &&
                                std::isxdigit(static_cast<unsigned char>(extension[1])) &&
                                std::isxdigit(static_cast<unsigned char>(extension[2])));
}

}  // namespace

std::set<std::string> NamesIn(Platform& platform, const std::string& folder) {
  std::set<std::string> names;
  for (const FolderEntry& entry : platform.ListFolder(folder, "*"))
    if (!entry.isFolder) names.insert(LowerAscii(entry.name));
  return names;
}

bool IsEngineOutput(const std::string& lowerName, const std::string& base, bool work) {
  // A "~$" prefix marks a work name: it is stripped once and the rest is checked with work off, so
  // "~$~$base.cor" is not taken.
  if (work && lowerName.rfind("~$", 0) == 0) return IsEngineOutput(lowerName.substr(2), base, false);
  return lowerName == "7plus.out" || (IsCorrectionFile(lowerName) && BaseName(lowerName) == base);
}

void RemoveWhatTheEngineMade(Platform& platform, const std::string& folder, const std::string& base,
                             const std::set<std::string>& before) {
  for (const std::string& name : NamesIn(platform, folder))
    if (!before.count(name) && IsEngineOutput(name, base)) DeleteBestEffort(platform, folder + "\\" + name);
}

std::string JoinNames(const std::set<std::string>& names) {
  std::string field;
  for (const std::string& name : names) field += (field.empty() ? "" : "/") + name;
  return field;
}

std::set<std::string> SplitNames(const std::string& field) {
  std::set<std::string> names;
  std::size_t start = 0;
  while (start < field.size()) {
    const std::size_t slash = field.find('/', start);
    // An empty field gives an empty set, and "a//b" gives "a", "" and "b".
    names.insert(field.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return names;
}
