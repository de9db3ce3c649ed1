// A new file for a folder that others read (the host's mail folders, the
// archive), as one step of the run's record: written whole under the
// step's work name in the station's work folder, put on the disk, and only
// then moved to a name where no file is (a file that got there first is
// never replaced; the writer tries its next name). A file that an earlier,
// killed run of this message placed is not written again: Begin finds it
// in the record, what the writer writes goes nowhere, and Recorded() gives
// what the record keeps of it.
#pragma once

#include <string>
#include <vector>

#include "common/server_run.h"
#include "platform/text_file.h"

class PlacedFile {
 public:
  PlacedFile() = default;
  ~PlacedFile();  // a file neither placed nor replayed is abandoned
  PlacedFile(const PlacedFile&) = delete;
  PlacedFile& operator=(const PlacedFile&) = delete;

  // Takes the run's next step. False when the work file can't be made.
  [[nodiscard]] bool Begin(ServerRun& run);
  bool Replayed() const { return replayed_; }
  // The path the file was placed at, then the writer's own fields.
  const std::vector<std::string>& Recorded() const { return recorded_; }

  TextFile& Text() { return text_; }
  bool Write(const std::string& text) { return text_.Write(text); }

  // Closes the file and puts it on the disk. False (and the file removed)
  // when it was not written whole. A writer of many files may leave them
  // off the disk here and put them there together (SyncSealed), which the
  // disk does faster.
  [[nodiscard]] bool Seal(bool sync = true);
  [[nodiscard]] bool SyncSealed();
  // Moves the sealed file to `path`, with the writer's fields for the
  // record (whose line says so first, on the disk). Taken: a file has that
  // name; try another.
  [[nodiscard]] PlaceOutcome PlaceAt(const std::string& path, const std::vector<std::string>& fields = {});
  // The same in two halves, for a writer of many files: the record says
  // where each goes, the lines of all go on the disk at once
  // (RunRecord::Sync), and then each file is moved.
  [[nodiscard]] bool Intend(const std::string& path, const std::vector<std::string>& fields = {});
  [[nodiscard]] PlaceOutcome Move();
  // Removes what was written.
  void Abandon();

 private:
  ServerRun* run_ = nullptr;
  int step_ = 0;
  std::string work_;
  TextFile text_;
  bool replayed_ = false;
  bool placed_ = false;
  bool intended_ = false;  // the record says a move is under way
  std::vector<std::string> intent_;  // where to, and the writer's fields
  std::vector<std::string> recorded_;
};
