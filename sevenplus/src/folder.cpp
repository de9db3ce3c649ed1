// The engine's view of a folder: files found whatever their letter case,
// deleted one by one or as a numbered series (base.p01, base.c01, ...).
#include "engine_internal.h"
#include "names.h"

namespace sevenplus {

Folder::Folder(std::string path) : path_(std::move(path)) {
  for (std::string& name : os::ListFiles(path_)) {
    exact_[name] = true;
    lower_.emplace(Lower(name), name);
  }
}

std::optional<std::string> Folder::Find(const std::string& name) const {
  if (exact_.count(name)) return path_ + name;
  auto it = lower_.find(Lower(name));
  if (it == lower_.end()) return std::nullopt;
  return path_ + it->second;
}

bool Folder::Delete(const std::string& name) {
  auto path = Find(name);
  if (!path) return false;
  std::string stored = path->substr(path_.size());
  exact_.erase(stored);
  for (auto it = lower_.begin(); it != lower_.end(); ++it)
    if (it->second == stored) {
      lower_.erase(it);
      break;
    }
  return os::RemoveBestEffort(*path);
}

void Folder::DeleteSeries(const std::string& base, const char* single, char letter, int count, bool stopOnGap) {
  // Number 0 is the single file, which is no member of the series: the
  // gap rule counts the numbered ones.
  int gap = 0;
  for (int n = 0; n <= count; ++n) {
    if (Delete(n == 0 ? base + single : base + Fmt(".%c%02x", letter, n))) {
      gap = 0;
    } else if (n > 0 && stopOnGap && ++gap > 10) {
      break;
    }
  }
}

std::string OutputPath(const std::string& folder, const std::string& name) {
  auto found = os::FindFile(folder, name);
  return found ? *found : folder + name;
}

}  // namespace sevenplus
