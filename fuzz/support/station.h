// The sample station for the servers' fuzz targets: a copy laid out afresh
// for every input in a private temporary folder (mapped as drive C of the
// fake platform), and runs of Ostrel and Tamsel on it with the linked 7PLUS engine.
// Nothing is written outside that folder, which goes when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "ostrel/run/program_entry.h"
#include "ostrel/state/run_context.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/sample_station.h"

namespace kestrum_fuzz {

using sample_station::kBulletinPath;
using sample_station::kMessagePath;

// The fake platform on a laid-out station (drive C at its root), its
// clock at 1998-03-05 14:07.
class StationPlatform : public FakePlatform {
 public:
  explicit StationPlatform(const std::string& root) : FakePlatform({{'C', root}}) { SetNow(sample_station::kNow); }
};

class Station {
 public:
  // The one station of the process. The first call makes the private
  // folder, reads examples/station into memory and sets TZ to UTC.
  static Station& Get();

  // The files every input starts from, by path below the station's root
  // ("KESTRUM/servers/receive/Ostrel.ini"); a target may change them once.
  std::map<std::string, std::string>& Template() { return template_; }

  // Lays out a fresh copy of the template, every file dated
  // 1998-03-01 12:00 UTC, and returns its root (drive C).
  const std::string& Lay();
  const std::string& Root() const { return root_; }
  void Write(const std::string& relative, const std::string& bytes) const;

  // Switches the debug log on in the template's settings file (below the
  // station's root), adds the waiting decode below, and clears up.
  void PrepareDebugAndWaitingDecode(const std::string& settingsFile);

  // Lays the station out, hands the input to a run (RunOstrel or
  // RunTamsel) and clears it up again.
  void RunOnce(RunProblem (Station::*run)(const std::string&), const std::uint8_t* data, std::size_t size);

  // Adds to the template a damaged decode of the catalogue's TOOL.ZIP
  // waiting in 7extract (its metafile and index, from parts of 1000 bytes
  // with part 2 damaged), so that parts and correction files for it find
  // their partner.
  void AddWaitingDecode();

  // Puts the message into the user's receive folder and runs Ostrel's
  // driver on it, with the linked 7PLUS engine, as Kestrum would start it.
  RunProblem RunOstrel(const std::string& message);
  // Puts the bulletin into the host's bulletin folder and runs Tamsel's
  // driver on it in the same way.
  RunProblem RunTamsel(const std::string& bulletin);

  // Removes the laid-out station and goes back to the private folder.
  // Stops the process when a file below the private folder is still open:
  // whatever the input made the servers open, they must have closed.
  void Clear();

  // A folder of its own below the private folder, for making files once.
  std::string Scratch(const std::string& name) const;

 private:
  Station();
  std::string private_;
  std::string root_;
  std::map<std::string, std::string> template_;
};

// sample_station::PrepareOstrelRun; stops the process when Ostrel.ini
// can't be read.
void PrepareRun(RunContext& run);

// Writes the file (stops the process when it can't).
void WriteNative(const std::string& path, const std::string& bytes);

}  // namespace kestrum_fuzz
