// What a run has finished for the message it handles, so that a run killed
// at any instant is finished by the next run of the same message, once.
//
// The record lives in the station's work folder (servers\work below the
// host root, shared by both programs) from the run's start to its end, as
// a file of lines appended one at a time: a line is whole or not there,
// and a line that is not whole (a power cut) ends the record. Each step of
// a run that others see (a message placed, a line logged, a file filed,
// the engine called) takes the next number; a run of one message takes its
// steps in the same order every time. Before such a step changes anything
// the record may say what it is about to do (under way); once it is done
// the record says so (done). A later run of the message does again nothing
// that is done, and completes or undoes what was under way.
//
// A run that ends leaves no record. A record whose message is gone or has
// changed is an abandoned one: the next run of either program clears it,
// with its work files.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

struct RecordEntry {
  bool done = false;  // false: under way
  std::string kind;   // what the step does ("placed", "line", "engine" ...)
  std::vector<std::string> fields;
  const std::string& Field(std::size_t i) const;  // "" past the last one
};

class RunRecord {
 public:
  RunRecord() = default;
  ~RunRecord();
  RunRecord(const RunRecord&) = delete;
  RunRecord& operator=(const RunRecord&) = delete;

  // Works in `workFolder` without keeping anything: steps are numbered and
  // given work names, nothing is recorded (for single operations).
  void UseFolder(Platform& platform, const std::string& workFolder);

  // Opens the record an earlier, killed run of `program` left for the
  // message at `messagePath` (its bytes are part of its identity). False
  // when there is none.
  [[nodiscard]] bool Resume(Platform& platform, const std::string& workFolder, const std::string& program,
              const std::string& messagePath);
  // Starts a new record for the message, with `start` (the run's own facts,
  // given back by Start() to a later run). False when the message can't be
  // read or the record can't be written: the run can't be made safe.
  [[nodiscard]] bool Begin(Platform& platform, const std::string& workFolder, const std::string& program,
             const std::string& messagePath, const std::vector<std::string>& start);
  bool IsOpen() const { return file_ != nullptr; }
  bool Resumed() const { return resumed_; }
  const std::vector<std::string>& Start() const { return start_; }

  // The next step's number.
  int Next() { return ++step_; }
  // What the record holds for a step of `kind` (the last word on it); none
  // when the step was not reached. A step of another kind there means that
  // this run took another way than the one recorded (what it acts on
  // changed): from there on nothing of the record counts.
  const RecordEntry* Find(int step, const std::string& kind);
  // Records a step as under way or done. `sync` puts the line on the disk
  // before the step changes anything, for steps a power cut must not
  // repeat. False when the line could not be written: a run goes on
  // without it (what the run does is the same; only a run of the message
  // after a kill knows less, and does that step again, as after a power
  // cut before it), so the result may be ignored.
  bool Note(int step, bool done, const std::string& kind, const std::vector<std::string>& fields,
            bool sync = false);
  // Puts the lines noted so far on the disk.
  [[nodiscard]] bool Sync();

  // What the host has counted of this message's runs so far (notes, ids),
  // as a run that finishes a killed one's job notes it (on the disk) before
  // it removes that run's report.
  std::pair<int, int> Reported() const;
  bool NoteReported(int notes, int ids);  // a Note: may be ignored

  // Where a step writes the file it puts in place; empty without a work
  // folder.
  std::string WorkPath(int step) const;
  // A work name for a file that replaces another (the run report,
  // send.bin): nothing a later run needs. Empty without a work folder.
  std::string WorkPathFor(const std::string& target) const;
  const std::string& WorkFolder() const { return folder_; }

  // The run is over: removes its work files and then the record. False
  // when the record stays (a later run of a message that is still there
  // would take it up).
  [[nodiscard]] bool Finish();
  std::string RecordPath() const;

  // Clears the work folder of everything but the records of messages that
  // are still there (and their work files): files of runs that ended,
  // records of messages that are gone. Only names runs make are cleared
  // (IsWorkFileName); anything else there stays. `undo` is told every step of a
  // record it clears, to undo what the step left outside the work folder.
  // Returns what was cleared, for the debug log.
  static std::vector<std::string> ClearLeftovers(
      Platform& platform, const std::string& workFolder,
      const std::function<void(const RecordEntry&)>& undo);

  // A record in the work folder, as a look that changes nothing finds it.
  struct Recorded {
    FolderEntry file;           // the record itself
    std::string program;        // whose run it was ("ostrel")
    std::string messagePath;    // the message that run handled
    bool messageThere = false;  // unchanged: its next run takes the record up; else the next run clears it
  };
  struct FolderLook {
    std::vector<Recorded> records;
    int otherFiles = 0;  // what the next run clears besides records: work files of runs that ended,
                         // records that can't be read
    int foreignFiles = 0;  // names no run makes: left alone
  };
  // What the work folder holds, judged as ClearLeftovers judges it; reads only.
  static FolderLook Look(Platform& platform, const std::string& workFolder);

 private:
  Platform* platform_ = nullptr;
  std::string folder_;
  std::string name_;      // the record's own name, without ".job"
  std::string identity_;  // the message's, once known
  std::unique_ptr<File> file_;
  std::vector<std::string> start_;
  std::vector<std::pair<int, RecordEntry>> entries_;
  bool resumed_ = false;
  bool diverged_ = false;
  int step_ = 0;
};

// The identity of a message: a hash of its path (letter case not
// significant) and of its bytes. None when it can't be read.
std::optional<std::string> MessageIdentity(Platform& platform, const std::string& messagePath);
