/*
 * Serves the fuzz targets one station per process. It is built once, and its constructor reads the
 * sample station into an in-memory template inside a private temporary folder. For each input, Lay
 * writes the template out, Write overrides single files, and RunOstrel or RunTamsel runs a driver
 * on a fake platform over it. Clear then removes the tree and stops the process if any descriptor
 * below the private folder is still open. AddWaitingDecode is meant to run once before the inputs:
 * it encodes TOOL.ZIP, damages one part, and stores the failed decode's leftovers in the template.
 */
#include "fuzz/support/station.h"

#include <dirent.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/seven_plus_engine.h"
#include "tamsel/program_entry.h"

namespace fs = std::filesystem;

namespace kestrum_fuzz {

namespace {

constexpr time_t kFileDate = 888753600;  // 1998-03-01 12:00 UTC

[[noreturn]] void Stop(const std::string& why) {
  std::fprintf(stderr, "fuzz station: %s\n", why.c_str());
  std::abort();
}

// The open descriptors of files below the folder, one line each.
std::vector<std::string> OpenDescriptorsBelow(const std::string& folder) {
  std::vector<std::string> open;
  // This relies on /proc; where it can't be opened the list is empty and the open-file check finds
  // nothing.
  DIR* list = opendir("/proc/self/fd");
  if (!list) return open;
  while (dirent* entry = readdir(list)) {
    std::error_code error;
    const std::string target = fs::read_symlink(std::string("/proc/self/fd/") + entry->d_name, error);
    // The trailing '/' keeps a sibling folder whose name starts the same from counting. Entries
    // whose link can't be read, such as "." and "..", are skipped.
    if (!error && target.starts_with(folder + "/")) open.push_back(std::string(entry->d_name) + " -> " + target);
  }
  closedir(list);
  return open;
}

}  // namespace

void WriteNative(const std::string& path, const std::string& bytes) {
  if (!sample_station::WriteNative(path, bytes)) Stop("can't write " + path);
}

Station& Station::Get() {
  // Never destroyed: the exit handler below still needs its folder.
  static Station* const station = new Station;
  return *station;
}

Station::Station() {
  // With TZ at UTC, the local times the servers derive from file dates match the UTC dates set
  // with utime.
  setenv("TZ", "UTC", 1);
  tzset();
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrum-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) Stop("can't make a private folder");
  // Symlinks are resolved because the /proc/self/fd targets compared in Clear are resolved paths;
  // an unresolved prefix would never match.
  private_ = fs::canonical(pattern).string();
  root_ = private_ + "/station";
  // The handler leaves the folder first because the working directory lies inside the folder it
  // removes.
  std::atexit([] {
    std::error_code error;
    fs::current_path("/", error);
    fs::remove_all(Get().private_, error);
  });
  const fs::path sample = sample_station::SamplePath();
  for (const auto& entry : fs::recursive_directory_iterator(sample))
    if (entry.is_regular_file())
      template_[fs::relative(entry.path(), sample).string()] = sample_station::ReadNative(entry.path().string());
  if (template_.empty()) Stop("no sample station in " + sample.string());
  // The process works from the private folder; Clear and AddWaitingDecode return here after their
  // own changes of directory.
  if (chdir(private_.c_str()) != 0) Stop("can't enter " + private_);
}

const std::string& Station::Lay() {
  for (const auto& [relative, bytes] : template_) {
    const fs::path path = fs::path(root_) / relative;
    WriteNative(path.string(), bytes);
    // Every file gets the same access and modification date; a failing utime is ignored.
    const utimbuf times{kFileDate, kFileDate};
    utime(path.c_str(), &times);
  }
  return root_;
}

void Station::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path path = fs::path(root_) / relative;
  WriteNative(path.string(), bytes);
}

RunProblem Station::RunOstrel(const std::string& message) {
  Write("KESTRUM/mail/receive/N0CALL/22300b84.txt", message);
  StationPlatform platform(root_);
  LinkedSevenPlusEngine engine;
  return RunOstrelDriver(platform, engine, std::string(kMessagePath) + " KR0041");
}

RunProblem Station::RunTamsel(const std::string& bulletin) {
  Write("KESTRUM/mail/bulls/22300b85.txt", bulletin);
  StationPlatform platform(root_);
  LinkedSevenPlusEngine engine;
  return RunTamselDriver(platform, engine, std::string(kBulletinPath) + " KR0041");
}

void Station::PrepareDebugAndWaitingDecode(const std::string& settingsFile) {
  std::string& settings = template_.at(settingsFile);
  settings = sample_station::DebugOn(settings);
  AddWaitingDecode();
  // AddWaitingDecode lays out no station, so removing the root here has nothing to remove; the
  // point is the open-descriptor check after the engine's runs.
  Clear();
}

void Station::RunOnce(RunProblem (Station::*run)(const std::string&), const std::uint8_t* data, std::size_t size) {
  Lay();
  (this->*run)(std::string(reinterpret_cast<const char*>(data), size));
  Clear();
}

void Station::AddWaitingDecode() {
  const std::string folder = Scratch("waiting");
  // The engine is given bare file names, so it encodes and decodes in the current folder, which
  // must be this scratch folder.
  if (chdir(folder.c_str()) != 0) Stop("can't enter " + folder);
  WriteNative(folder + "/TOOL.ZIP", template_.at("FILES/UTILS/TOOL.ZIP"));
  const utimbuf times{kFileDate, kFileDate};  // as the station's copy is dated
  utime("TOOL.ZIP", &times);
  LinkedSevenPlusEngine engine;
  if (engine.Do7plus("-y -Q -sb 1000 TOOL.ZIP") != 0) Stop("the engine couldn't encode TOOL.ZIP");
  std::string part = sample_station::ReadNative("tool.p02");
  // Requiring at least 400 bytes guarantees that bytes 300 and 310, flipped below, exist.
  if (part.size() < 400) Stop("the engine made no part 2 of TOOL.ZIP");
  part[300] ^= 0x11;
  part[310] ^= 0x11;
  WriteNative(folder + "/tool.p02", part);
  unlink("TOOL.ZIP");
  // Success here would mean the flipped bytes went unnoticed and no waiting decode was left.
  if (engine.Do7plus("-k -Q tool") == 0) Stop("the damaged part of TOOL.ZIP decoded");
  for (const char* name : {"tool.7ix", "tool.7mf"}) {
    const std::string bytes = sample_station::ReadNative(name);
    if (bytes.empty()) Stop("the engine left no waiting decode of TOOL.ZIP");
    // Stored in the template, so every later Lay puts both files into 7extract.
    template_[std::string("KESTRUM/7extract/") + name] = bytes;
  }
  if (chdir(private_.c_str()) != 0) Stop("can't go back to " + private_);
}

void Station::Clear() {
  // The working directory is moved out of the tree first, whatever a run changed it to.
  if (chdir(private_.c_str()) != 0) Stop("can't go back to " + private_);
  std::error_code error;
  fs::remove_all(root_, error);
  if (error) Stop("can't remove " + root_ + ": " + error.message());
  // The check covers the whole private folder, so files under Scratch folders count as well.
  const std::vector<std::string> open = OpenDescriptorsBelow(private_);
  if (!open.empty()) {
    std::string list;
    for (const std::string& line : open) list += "\n  " + line;
    Stop("a file of the station was left open:" + list);
  }
}

std::string Station::Scratch(const std::string& name) const {
  const std::string folder = private_ + "/" + name;
  // An existing folder is accepted; a failure to make one throws, because this overload takes no
  // error_code.
  fs::create_directories(folder);
  return folder;
}

void PrepareRun(RunContext& run) {
  // Stops the process rather than return, so a target never runs on a run that was not prepared.
  if (!sample_station::PrepareOstrelRun(run)) Stop("the station's Ostrel.ini can't be read");
}

}  // namespace kestrum_fuzz
