/*
 * Measures what a power cut at each point of a run leaves on a station. The program runs once
 * untraced as the reference, then under strace with every write's data, and ParseTrace turns the
 * output into calls. DiskModel replays those calls: file contents now and at their last sync,
 * names bound to files, renames, links and removals, and folder syncs. Before any cut is trusted,
 * replaying the whole run onto a fresh copy must give exactly the station the traced run left.
 * Each cut point, under each rule, is then laid onto its own copy, the program runs again on it,
 * and Judge rates the damage; FormatPowerCutTable totals the rows per rule.
 */
#include "tests/e2e/power_cut_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "tests/support/sample_station.h"

namespace fs = std::filesystem;

using namespace fault_table;
using sample_station::ReadNative;
using sample_station::WriteNative;

namespace {

// Every call the model of the disk follows.
const char kTraced[] =
    "trace=open,openat,creat,write,pwrite64,writev,pwritev,read,pread64,readv,lseek,close,dup,dup2,dup3,"
    "rename,renameat,renameat2,link,linkat,unlink,unlinkat,mkdir,mkdirat,rmdir,truncate,ftruncate,"
    "fsync,fdatasync,sync,syncfs,chdir,fchdir,sendfile,copy_file_range";

// A traced call taken apart: its arguments as strace wrote them and its
// result (the number, and the path -y shows for a descriptor).
struct Parsed {
  // The arguments split at commas outside quotes and brackets, still in strace's form, with quotes
  // and -y paths kept.
  std::vector<std::string> args;
  // Stays -1 when no result could be read; a failed call keeps its negative result.
  long long result = -1;
  bool done = false;  // the call ran (not killed before it, not failed)
  bool injected = false;
  // The path in angle brackets after the result, which -y adds when the result is a descriptor, as
  // for open.
  std::string resultPath;
};

// Scans from the first '(' while counting nesting, so commas inside brackets or quotes don't split
// arguments; a ')' at depth 0 ends the list. For openat(AT_FDCWD</st>, "a,b", O_RDONLY) =
// 3</st/a,b> this gives three arguments, result 3 and path /st/a,b.
Parsed Parse(const std::string& line) {
  Parsed parsed;
  std::size_t i = line.find('(');
  if (i == std::string::npos) return parsed;
  std::string arg;
  int depth = 0;
  bool quoted = false;
  for (++i; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      arg += c;
      // An escaped character is copied as it is, so an escaped quote does not end the string.
      if (c == '\\' && i + 1 < line.size()) {
        arg += line[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '(' || c == '[' || c == '{' || c == '<') {
      ++depth;
    } else if (c == ']' || c == '}' || c == '>') {
      --depth;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    } else if (c == ',' && depth == 0) {
      parsed.args.push_back(arg);
      arg.clear();
      // Skips the space strace puts after each comma, so arguments don't start with a blank.
      if (i + 1 < line.size() && line[i + 1] == ' ') ++i;
      continue;
    }
    arg += c;
  }
  // A call with no arguments, such as sync(), leaves args empty.
  if (!arg.empty()) parsed.args.push_back(arg);
  // Searches from the closing parenthesis, so a " = " inside a quoted argument is not read as the
  // result.
  const std::size_t equals = line.find(" = ", i);
  if (equals == std::string::npos) return parsed;
  const std::string result = line.substr(equals + 3);
  // strace shows "?" for a call that never returned; done then stays false.
  if (result.empty() || result[0] == '?') return parsed;
  // Base 0 also reads hex results; a result of -1 leaves done false.
  parsed.result = std::strtoll(result.c_str(), nullptr, 0);
  parsed.done = parsed.result >= 0;
  parsed.injected = result.find("(INJECTED)") != std::string::npos;
  const std::size_t lt = result.find('<');
  const std::size_t gt = result.rfind('>');
  if (lt != std::string::npos && gt != std::string::npos && gt > lt) parsed.resultPath = result.substr(lt + 1, gt - lt - 1);
  return parsed;
}

// A string argument's text.
std::string Text(const std::string& arg) {
  std::string text;
  // A number, flag or NULL argument gives an empty string.
  if (arg.empty() || arg[0] != '"') return text;
  for (std::size_t i = 1; i < arg.size(); ++i) {
    if (arg[i] == '\\' && i + 1 < arg.size()) {
      const char e = arg[++i];
      text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    } else if (arg[i] == '"') {
      break;
    } else {
      text += arg[i];
    }
  }
  return text;
}

// The path -y shows for a descriptor argument ("5</a/b>", "AT_FDCWD</a>").
std::string DescriptorPath(const std::string& arg) {
  const std::size_t lt = arg.find('<');
  const std::size_t gt = arg.rfind('>');
  if (lt == std::string::npos || gt == std::string::npos || gt < lt) return std::string();
  return arg.substr(lt + 1, gt - lt - 1);
}

// atoi reads only the leading digits, so "5</a/b>" gives 5.
int Descriptor(const std::string& arg) { return std::atoi(arg.c_str()); }

// Resolves . and .. in the text alone, without looking at the disk.
std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// A written call's data, from strace's dump lines.
std::string Data(const std::vector<std::string>& dump) {
  std::string data;
  for (const std::string& line : dump) {
    if (line.size() < 12) continue;
    const std::string hex = line.substr(10, 48);
    for (std::size_t i = 0; i + 1 < hex.size(); ++i) {
      if (std::isxdigit(static_cast<unsigned char>(hex[i])) && std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
        data += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
        // Skips the pair's second digit so it is not paired again with the next one.
        ++i;
      }
    }
  }
  return data;
}

// Matches inside combined flags, so "O_CREAT" is found in O_WRONLY|O_CREAT; quoted arguments are
// skipped so a path containing the word doesn't count.
bool HasFlag(const Parsed& parsed, const char* flag) {
  for (const std::string& arg : parsed.args)
    if (arg.find(flag) != std::string::npos && arg[0] != '"') return true;
  return false;
}

// "mail/send/x" gives "mail/send"; a name at the top gives "", the station root.
std::string FolderOf(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// What the disk holds of a run, as its trace tells: the files by name (one
// file may have two names), what each holds now and what it held at its
// last sync, and the folder changes with the folder syncs after them.
class DiskModel {
 public:
  // Each file already present gets its own index, with current and synced content equal and
  // touched false, since it was already on disk.
  DiskModel(const std::string& root, const Snapshot& before) : root_(root), cwd_(root) {
    for (const auto& [path, content] : before) {
      names_[path] = static_cast<int>(files_.size());
      files_.push_back({content, content, false});
    }
  }

  // Follows the calls before `end`.
  void Follow(const std::vector<TracedCall>& calls, std::size_t end) {
    // Replays calls[0..end), clamped to the trace's length, so end is how many calls the disk saw.
    for (std::size_t k = 0; k < end && k < calls.size(); ++k) Step(k, calls[k]);
  }

  // Only the first problem met is kept.
  const std::string& problem() const { return problem_; }

  // Makes `crashRoot`, a copy of the station as it was before the run, what
  // the disk holds after the calls followed: what a power cut leaves under
  // the rule, or, not `cut`, all the run did (to check the model with).
  void Lay(const std::string& crashRoot, PowerCutRule rule, bool cut) {
    // kept starts as the names bound after every followed call; under ext4-like, or with no cut,
    // every name change counts as on disk.
    std::map<std::string, int> kept = names_;
    if (cut && rule == PowerCutRule::kWeaker) {
      // Newest first, so a name freed by undoing a later change can take back what an earlier
      // change bound.
      for (auto op = ops_.rbegin(); op != ops_.rend(); ++op) {
        // A removal counts as on disk once a later sync of its source folder ran, a move or link
        // once one of its target folder ran; otherwise it is undone below. E.g. a rename at call
        // 10 and a folder fsync at call 12: a cut with end 12 undoes it, one with end 13 keeps it.
        if (FolderSynced(op->kind == Op::kRemove ? FolderOf(op->from) : FolderOf(op->to), op->index)) continue;
        if (op->kind == Op::kRemove) {
          // An unsynced removal brings the name back, unless a later change already bound that
          // name again.
          if (!kept.count(op->from)) kept[op->from] = op->file;
          continue;
        }
        auto at = kept.find(op->to);
        // Only undone while the target still names the same file; a later change that rebound it
        // wins.
        if (at == kept.end() || at->second != op->file) continue;
        // A move is left in place when its source name is taken again.
        if (op->kind == Op::kMove && kept.count(op->from)) continue;
        kept.erase(at);
        if (op->kind == Op::kMove) {
          // Undoing a move gives the target back to the file it replaced, and the source name back
          // to the moved file.
          if (op->replaced >= 0) kept[op->to] = op->replaced;
          kept[op->from] = op->file;
        }
      }
    }
    std::error_code ignored;
    // Replayed in call order, so a folder made and later removed ends up removed.
    for (const auto& [made, folder] : folders_) {
      if (made) {
        fs::create_directories(crashRoot + "/" + folder, ignored);
      } else {
        fs::remove(crashRoot + "/" + folder, ignored);
      }
    }
    // Collects every name that may differ from the copy: moved names, names of files the run
    // touched, and both ends of each name change; all other files stay as copied.
    std::set<std::string> affected = moved_;
    for (const auto* map : {&names_, &kept})
      for (const auto& [name, file] : *map)
        if (files_[file].touched) affected.insert(name);
    for (const Op& op : ops_) {
      affected.insert(op.from);
      if (!op.to.empty()) affected.insert(op.to);
    }
    for (const std::string& name : affected) {
      const std::string native = crashRoot + "/" + name;
      auto at = kept.find(name);
      // A name with no file after the cut is removed if the copy has it as a file.
      if (at == kept.end()) {
        if (fs::is_regular_file(native)) fs::remove(native, ignored);
        continue;
      }
      // After a cut a file holds what it held at its last sync: the content from before the run,
      // or empty for a file the run made and never synced.
      const std::string& content = cut ? files_[at->second].synced : files_[at->second].now;
      // Leaves files that already hold the right bytes alone.
      if (fs::is_regular_file(native) && ReadNative(native) == content) continue;
      if (!WriteNative(native, content)) Problem("could not write " + name + " as the cut leaves it");
    }
  }

 private:
  struct File {
    std::string now, synced;
    bool touched;  // written, cut or made by the run
  };
  struct Open {
    int file = -1;  // -1: a folder
    long long offset = 0;
    bool append = false;
    std::string folder;  // a folder's path below the station
  };
  // One name change at call index: the file index it moved, linked or removed, and replaced, the
  // file `to` named before (-1 for none).
  struct Op {
    std::size_t index;
    enum Kind { kMove, kLink, kRemove } kind;
    std::string from, to;
    int file;
    int replaced;
  };

  void Problem(const std::string& text) {
    if (problem_.empty()) problem_ = text;
  }

  // A path below the station, or nothing.
  std::optional<std::string> Below(const std::string& absolute) const {
    const std::string path = Normal(absolute);
    if (path.rfind(root_ + "/", 0) != 0) return std::nullopt;
    return path.substr(root_.size() + 1);
  }

  // Absolute paths pass through; relative ones are joined to the -y path of the *at call's folder
  // argument, or to cwd_ when there is none or it shows no path.
  std::string Absolute(const std::string* folderArg, const std::string& path) const {
    if (!path.empty() && path[0] == '/') return path;
    const std::string base = folderArg ? DescriptorPath(*folderArg) : cwd_;
    return (base.empty() ? cwd_ : base) + "/" + path;
  }

  // True when a sync after call `after` covered this folder, or was a whole-disk sync ("*").
  bool FolderSynced(const std::string& folder, std::size_t after) const {
    for (const auto& [index, synced] : folderSyncs_)
      if (index > after && (synced == "*" || synced == folder)) return true;
    return false;
  }

  // With `at` >= 0 (pwrite) that offset is used and the descriptor's offset stays; otherwise an
  // append descriptor writes at the end. A gap is filled with zero bytes, and the data overwrites
  // and then extends: "abcdef" with "XYZ" at 4 gives "abcdXYZ".
  void Write(int fd, long long at, const std::string& data, bool moves) {
    auto open = fds_.find(fd);
    if (open == fds_.end() || open->second.file < 0) return;
    File& file = files_[open->second.file];
    long long offset = at >= 0 ? at : open->second.append ? static_cast<long long>(file.now.size()) : open->second.offset;
    if (static_cast<long long>(file.now.size()) < offset) file.now.resize(static_cast<std::size_t>(offset), '\0');
    file.now.replace(static_cast<std::size_t>(offset), std::min(data.size(), file.now.size() - static_cast<std::size_t>(offset)), data);
    file.touched = true;
    if (moves) open->second.offset = offset + static_cast<long long>(data.size());
  }

  // Calls that failed, never returned or whose result is unreadable change nothing.
  void Step(std::size_t k, const TracedCall& call) {
    const Parsed p = Parse(call.line);
    const std::string& name = call.call;
    if (!p.done) return;
    const auto& a = p.args;
    if (name == "open" || name == "openat" || name == "creat") {
      const int fd = static_cast<int>(p.result);
      // A reused descriptor number must not keep the file it named before.
      fds_.erase(fd);
      const std::optional<std::string> path = Below(p.resultPath);
      if (!path) return;
      // Descriptors of folders are kept so that a later fsync on them counts as a folder sync.
      if (HasFlag(p, "O_DIRECTORY") || (!names_.count(*path) && fs::is_directory(p.resultPath))) {
        fds_[fd] = {-1, 0, false, *path};
        return;
      }
      auto known = names_.find(*path);
      int file;
      if (known == names_.end()) {
        if (!HasFlag(p, "O_CREAT") && name != "creat") return;  // not a file the model knows
        file = static_cast<int>(files_.size());
        files_.push_back({std::string(), std::string(), true});
        names_[*path] = file;
      } else {
        file = known->second;
      }
      // O_TRUNC and creat empty the file at once.
      if (HasFlag(p, "O_TRUNC") || name == "creat") {
        files_[file].now.clear();
        files_[file].touched = true;
      }
      fds_[fd] = {file, 0, HasFlag(p, "O_APPEND"), *path};
    } else if (name == "close") {
      fds_.erase(Descriptor(a.at(0)));
    } else if (name == "write" || name == "writev") {
      std::string data = Data(call.dump);
      // When the dump holds fewer or more bytes than the write returned, the file's content is
      // unknown; this is flagged only for a descriptor the model follows.
      if (static_cast<long long>(data.size()) != p.result && fds_.count(Descriptor(a.at(0))))
        Problem("the data of a write was not all in the trace: " + call.line.substr(0, 80));
      Write(Descriptor(a.at(0)), -1, data, true);
    } else if (name == "pwrite64" || name == "pwritev") {
      // For pwrite64 and pwritev the offset is the last argument.
      Write(Descriptor(a.at(0)), std::atoll(a.back().c_str()), Data(call.dump), false);
    } else if (name == "read" || name == "readv") {
      auto open = fds_.find(Descriptor(a.at(0)));
      // Reads advance the offset so a later plain write lands where the program wrote it.
      if (open != fds_.end()) open->second.offset += p.result;
    } else if (name == "lseek") {
      auto open = fds_.find(Descriptor(a.at(0)));
      // lseek's result is the new offset, whatever the whence.
      if (open != fds_.end()) open->second.offset = p.result;
    } else if (name == "ftruncate" || name == "truncate") {
      int file = -1;
      if (name == "ftruncate") {
        auto open = fds_.find(Descriptor(a.at(0)));
        if (open != fds_.end()) file = open->second.file;
      } else if (auto path = Below(Absolute(nullptr, Text(a.at(0))))) {
        auto known = names_.find(*path);
        if (known != names_.end()) file = known->second;
      }
      if (file >= 0) {
        // The second argument is the new length; growing pads with zero bytes.
        files_[file].now.resize(static_cast<std::size_t>(std::atoll(a.at(1).c_str())), '\0');
        files_[file].touched = true;
      }
    } else if (name == "fsync" || name == "fdatasync") {
      if (p.injected) return;  // made a no-op: nothing reached the disk
      auto open = fds_.find(Descriptor(a.at(0)));
      if (open == fds_.end()) return;
      if (open->second.file >= 0) {
        files_[open->second.file].synced = files_[open->second.file].now;
      } else {
        // An fsync on a folder descriptor makes the name changes in that folder lasting from call
        // k on.
        folderSyncs_.push_back({k, open->second.folder});
      }
    } else if (name == "sync" || name == "syncfs") {
      // A whole sync makes every file's current content lasting and matches any folder.
      for (File& file : files_) file.synced = file.now;
      folderSyncs_.push_back({k, "*"});
    } else if (name == "rename" || name == "renameat" || name == "renameat2" || name == "link" || name == "linkat") {
      // The *at forms take a folder descriptor and a path per end; a name ending in 't' covers
      // renameat and linkat.
      const bool at = name.back() == 't' || name == "renameat2";
      const std::optional<std::string> from = Below(at ? Absolute(&a.at(0), Text(a.at(1))) : Absolute(nullptr, Text(a.at(0))));
      const std::optional<std::string> to = Below(at ? Absolute(&a.at(2), Text(a.at(3))) : Absolute(nullptr, Text(a.at(1))));
      if (!from || !to) return;
      const bool link = name.rfind("link", 0) == 0;
      auto source = names_.find(*from);
      // A source the model holds as no file is taken as a folder: the target is recorded as made
      // and each name below the source is rebound below the target. No Op is recorded, so the
      // weaker rule never undoes it.
      if (source == names_.end()) {
        // A folder moved: its files go with it.
        std::map<std::string, int> moved;
        folders_.push_back({true, *to});
        for (auto it = names_.begin(); it != names_.end();) {
          if (it->first.rfind(*from + "/", 0) == 0) {
            moved_.insert(it->first);
            moved_.insert(*to + it->first.substr(from->size()));
            moved[*to + it->first.substr(from->size())] = it->second;
            it = names_.erase(it);
          } else {
            ++it;
          }
        }
        // Rebound after the loop so the erasing walk over names_ never meets the new names.
        for (auto& [path, file] : moved) names_[path] = file;
        return;
      }
      const int file = source->second;
      auto target = names_.find(*to);
      const int replaced = target == names_.end() ? -1 : target->second;
      // A link keeps the source name; a rename drops it.
      if (!link) names_.erase(source);
      names_[*to] = file;
      ops_.push_back({k, link ? Op::kLink : Op::kMove, *from, *to, file, replaced});
    } else if (name == "unlink" || name == "unlinkat") {
      // unlinkat with AT_REMOVEDIR removes a folder, not a file.
      if (name == "unlinkat" && a.size() > 2 && a[2].find("AT_REMOVEDIR") != std::string::npos) {
        if (auto path = Below(Absolute(&a.at(0), Text(a.at(1))))) folders_.push_back({false, *path});
        return;
      }
      const std::optional<std::string> path =
          Below(name == "unlinkat" ? Absolute(&a.at(0), Text(a.at(1))) : Absolute(nullptr, Text(a.at(0))));
      if (!path) return;
      auto known = names_.find(*path);
      // Names the model holds as no file are ignored.
      if (known == names_.end()) return;
      ops_.push_back({k, Op::kRemove, *path, std::string(), known->second, -1});
      names_.erase(known);
    } else if (name == "mkdir" || name == "mkdirat" || name == "rmdir") {
      const std::optional<std::string> path =
          Below(name == "mkdirat" ? Absolute(&a.at(0), Text(a.at(1))) : Absolute(nullptr, Text(a.at(0))));
      if (path) folders_.push_back({name != "rmdir", *path});
    } else if (name == "chdir") {
      cwd_ = Normal(Absolute(nullptr, Text(a.at(0))));
    } else if (name == "fchdir") {
      // The new working folder is the path -y shows for the descriptor.
      cwd_ = DescriptorPath(a.at(0));
    } else if (name == "dup" || name == "dup2" || name == "dup3" || name == "sendfile" || name == "copy_file_range") {
      // These move data through descriptors without the model following them, so they are flagged
      // when they touch one it tracks.
      if (fds_.count(Descriptor(a.at(0)))) Problem("the model does not follow " + name + ": " + call.line.substr(0, 80));
    }
  }

  std::string root_;
  std::string cwd_;
  std::vector<File> files_;
  // Maps each name to an index in files_; after a link two names share one index.
  std::map<std::string, int> names_;
  std::map<int, Open> fds_;
  std::vector<Op> ops_;
  // Folder syncs as (call index, folder), "*" for a whole sync.
  std::vector<std::pair<std::size_t, std::string>> folderSyncs_;
  std::vector<std::pair<bool, std::string>> folders_;  // made (true) or removed, in order
  std::set<std::string> moved_;  // names of files whose folder moved
  std::string problem_;
};

// Relative paths count as inside; absolute ones only below root followed by a slash.
bool InStation(const std::string& path, const std::string& root) {
  return !path.empty() && (path[0] != '/' || path.rfind(root + "/", 0) == 0);
}

// True when the power may go right after the call: it changed a folder of
// the station or synced.
bool IsCutPoint(const TracedCall& call, const std::string& root) {
  const Parsed p = Parse(call.line);
  if (!p.done || p.injected) return false;
  const std::string& name = call.call;
  if (name == "open" || name == "openat" || name == "creat")
    return (name == "creat" || HasFlag(p, "O_CREAT")) && InStation(p.resultPath, root);
  if (name == "fsync" || name == "fdatasync") return InStation(FirstDescriptorPath(call.line), root);
  // A whole sync always counts, wherever it points.
  if (name == "sync" || name == "syncfs") return true;
  static const std::set<std::string> changes = {"rename", "renameat", "renameat2", "link",  "linkat", "unlink",
                                                "unlinkat", "mkdir", "mkdirat",  "rmdir"};
  return changes.count(name) && ChangesStation(name, call.line, root);
}

struct Cut {
  std::string after;  // the call the power goes after
  std::size_t end;    // how many calls of the trace the disk saw
};

const char* RuleName(PowerCutRule rule) { return rule == PowerCutRule::kExt4Like ? "ext4-like" : "weaker"; }

}  // namespace

// Stops at the first failure: the reference run, strace, the trace's parsing or the model's own
// check; each leaves the table empty with a reason.
PowerCutTable RunPowerCutTable(const CrashScenario& scenario, const PowerCutOptions& options) {
  PowerCutTable table;
  const Reference reference = MakeReference(scenario);
  if (!reference.problem.empty()) {
    table.problem = "uninterrupted run: " + reference.problem;
    return table;
  }
  // The run traced whole, with every write's data.
  TempTree traced;
  CopyStation(scenario, traced);
  // -y shows paths for descriptors, -s 4096 lengthens shown strings, and write=all dumps every
  // write's bytes for Data.
  std::vector<std::string> words = {"-y", "-s", "4096", "-e", "write=all", "-e", kTraced};
  // Turns fsync and fdatasync into no-ops that return 0; strace marks them INJECTED, so the model
  // and the cut points ignore them.
  if (options.syncsDisabled)
    words.insert(words.end(), {"-e", "inject=fsync:retval=0", "-e", "inject=fdatasync:retval=0"});
  bool ended = false;
  const std::string trace = RunStraced(scenario, traced.Root(), scenario.firstId, words, &ended);
  if (!ended || trace.empty()) {
    table.problem = "strace could not run the program (scripts/install-deps.sh installs strace)";
    return table;
  }
  std::string problem;
  const std::vector<TracedCall> calls = ParseTrace(trace, problem);
  if (!problem.empty()) {
    table.problem = problem;
    return table;
  }
  const Snapshot before = TakeSnapshot(scenario.station);

  // The model of the disk must follow the whole run: laid onto the station
  // as it was, all the run did gives the station as the run left it.
  {
    DiskModel model(traced.Root(), before);
    model.Follow(calls, calls.size());
    TempTree check;
    CopyStation(scenario, check);
    model.Lay(check.Root(), PowerCutRule::kExt4Like, false);
    // Every file the traced run left must be in the check copy with the same bytes, and the copy
    // must hold no others.
    const Snapshot want = TakeSnapshot(traced.Root()), got = TakeSnapshot(check.Root());
    for (const auto& [path, content] : want)
      if (!got.count(path) || got.at(path) != content) problem = path + " is not what the run left";
    for (const auto& [path, content] : got)
      if (!want.count(path)) problem = path + " is not what the run left";
    // The model's own problem takes precedence over any mismatch found.
    if (!model.problem().empty()) problem = model.problem();
    if (!problem.empty()) {
      table.problem = "table machinery: the model of the disk does not follow the run: " + problem;
      return table;
    }
  }

  // Cut before its first change, a run has done nothing at all (the host
  // then reads the earlier run's report, whatever the program does), as
  // the crash table has it.
  std::size_t firstChange = calls.size();
  for (std::size_t k = 0; k < calls.size() && firstChange == calls.size(); ++k)
    if (std::find(kChanging.begin(), kChanging.end(), calls[k].call) != kChanging.end() &&
        ChangesStation(calls[k].call, calls[k].line, traced.Root()))
      firstChange = k;
  // Under the weaker rule the earlier report's removal is a change only once
  // the next sync has put it on the disk: a cut before that brings the
  // report back, which the host then reads again whatever the program does.
  std::size_t reportGone = firstChange;
  // Finds the first removal naming the report at or after the first change, then the first fsync
  // or fdatasync after it. With no such removal or sync, reportGone stays firstChange.
  for (std::size_t k = firstChange; k < calls.size(); ++k)
    if ((calls[k].call == "unlink" || calls[k].call == "unlinkat") &&
        calls[k].line.find(scenario.report) != std::string::npos) {
      for (std::size_t s = k + 1; s < calls.size(); ++s)
        if (calls[s].call == "fsync" || calls[s].call == "fdatasync") {
          reportGone = s;
          break;
        }
      break;
    }
  std::vector<Cut> cuts;
  for (std::size_t k = firstChange; k < calls.size(); ++k)
    if (IsCutPoint(calls[k], traced.Root())) cuts.push_back({Readable(calls[k].line, traced.Root()), k + 1});
  cuts.push_back({"the run's end", calls.size()});
  std::vector<std::pair<Cut, PowerCutRule>> rows;
  for (const Cut& cut : cuts)
    for (PowerCutRule rule : options.rules)
      if (rule != PowerCutRule::kWeaker || cut.end > reportGone) rows.push_back({cut, rule});

  table.rows.resize(rows.size());
  // Each row has its own model and station copy; rows are sized beforehand so each worker fills
  // only its own element.
  InParallel(table.rows.size(), options.workers, [&](std::size_t i) {
    const Cut& cut = rows[i].first;
    PowerCutRow& row = table.rows[i];
    row.after = cut.after;
    row.rule = rows[i].second;
    DiskModel model(traced.Root(), before);
    model.Follow(calls, cut.end);
    TempTree crash;
    CopyStation(scenario, crash);
    model.Lay(crash.Root(), row.rule, true);
    // The host reads the report and runs the message again.
    Counts counted = ReadReport(crash.Path(scenario.report));
    // The rerun continues from the ids the cut run reported, as the host would, and both runs'
    // counts are added.
    const std::string rerun = RunUntraced(scenario, crash.Root(), AdvanceId(scenario.firstId, counted.ids));
    const Counts last = ReadReport(crash.Path(scenario.report));
    counted = {counted.notes + last.notes, counted.ids + last.ids};
    row.damage = Judge(scenario, reference, crash.Root(), counted);
    if (!model.problem().empty()) row.damage.other.push_back("table machinery: " + model.problem());
    if (!rerun.empty()) row.damage.other.push_back("the run after the cut: " + rerun);
  });
  return table;
}

std::string FormatPowerCutTable(const std::string& name, const PowerCutTable& table) {
  if (!table.problem.empty()) return name + ": no table: " + table.problem + "\n";
  std::string text =
      "| scenario                     | rule      | cuts  | clean | truncated | duplicated | missing | blocked | other |\n";
  // One summary line per rule that has rows; a row with several kinds of damage counts in each
  // column.
  for (PowerCutRule rule : {PowerCutRule::kExt4Like, PowerCutRule::kWeaker}) {
    int cuts = 0, clean = 0, truncated = 0, duplicated = 0, missing = 0, blocked = 0, other = 0;
    for (const PowerCutRow& row : table.rows) {
      if (row.rule != rule) continue;
      ++cuts;
      clean += row.damage.Clean();
      truncated += !row.damage.truncated.empty();
      duplicated += !row.damage.duplicated.empty();
      missing += !row.damage.missing.empty();
      blocked += !row.damage.blocked.empty();
      other += !row.damage.other.empty();
    }
    if (cuts == 0) continue;
    char line[256];
    // snprintf cuts the line at the 256-byte buffer rather than overrun it.
    std::snprintf(line, sizeof line, "| %-28s | %-9s | %5d | %5d | %9d | %10d | %7d | %7d | %5d |\n", name.c_str(),
                  RuleName(rule), cuts, clean, truncated, duplicated, missing, blocked, other);
    text += line;
  }
  // Then one line per damaged row, naming its rule and the call the power went after.
  for (const PowerCutRow& row : table.rows)
    if (!row.damage.Clean())
      text += std::string(RuleName(row.rule)) + ", power cut after " + row.after + ":" + row.damage.Text() + "\n";
  return text;
}
