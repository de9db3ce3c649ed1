#include "common/placed_file.h"

#include <memory>

#include "common/failure.h"
#include "common/memory_file.h"

namespace {
const char kPlaced[] = "placed";
}

PlacedFile::~PlacedFile() { Abandon(); }

bool PlacedFile::Begin(ServerRun& run) {
  Abandon();
  run_ = &run;
  replayed_ = placed_ = intended_ = false;
  recorded_.clear();
  step_ = run.record.Next();
  work_ = run.record.WorkPath(step_);
  Platform& os = *run.platform;
  if (work_.empty()) {
    run_ = nullptr;
    return false;
  }
  const RecordEntry* entry = run.record.Find(step_, kPlaced);
  if (entry && entry->Field(0).empty()) entry = nullptr;  // tried and given up: try again
  if (entry) {
    const std::string& path = entry->Field(0);
    bool placed = entry->done;
    if (!placed && os.Exists(work_)) {
      // Sealed and about to be moved when the earlier run ended: move it,
      // unless a link made in its place already holds it.
      const PlaceOutcome moved = os.PlaceNew(work_, path);
      placed = moved == PlaceOutcome::Placed ||
               (moved == PlaceOutcome::Taken && os.SameFile(work_, path) && os.Delete(work_));
    } else if (!placed) {
      placed = true;  // the work file is gone: it was moved
    }
    if (placed) {
      if (!entry->done) run.record.Note(step_, true, kPlaced, entry->fields);
      recorded_ = entry->fields;
      replayed_ = true;
      text_.Attach(std::make_unique<DiscardFile>());
      return true;
    }
    // Another file took the name: the file is made anew. The record says
    // so first, on the disk: a run that finds the intent without its work
    // file takes the file for moved.
    if (!run.record.Note(step_, true, kPlaced, {""}, true)) {
      run_ = nullptr;
      return false;
    }
    DeleteBestEffort(os, work_);
  }
  if (text_.Open(os, work_, FileMode::Write)) return true;
  run.record.MarkUnfinished();
  run_ = nullptr;
  return false;
}

bool PlacedFile::Seal(bool sync) {
  if (!run_) return false;
  if (replayed_) return true;
  File* file = text_.Raw();
  bool whole = file && !text_.Failed() && (!sync || file->Sync());
  whole = text_.Close() && whole;
  if (!whole) Abandon();
  return whole;
}

bool PlacedFile::SyncSealed() {
  if (!run_ || replayed_) return run_ != nullptr;
  std::unique_ptr<File> file = run_->platform->Open(work_, FileMode::ReadWrite);
  const bool synced = file && file->Sync();
  if (file && !file->Close()) return false;
  return synced;
}

PlaceOutcome PlacedFile::PlaceAt(const std::string& path, const std::vector<std::string>& fields) {
  // On the disk before the first move: a run after a power cut must know.
  // A name found taken is tried no further, so the next name's line need
  // not be there: after a power cut the record names the first one, and
  // the work file gone says the file was placed.
  const bool first = !intended_;
  if (!Intend(path, fields) || (first && !run_->record.Sync())) return PlaceOutcome::Failed;
  return Move();
}

bool PlacedFile::Intend(const std::string& path, const std::vector<std::string>& fields) {
  if (!run_ || replayed_ || text_.IsOpen()) return false;
  intent_ = {path};
  intent_.insert(intent_.end(), fields.begin(), fields.end());
  intended_ = run_->record.Note(step_, false, kPlaced, intent_);
  return intended_;
}

PlaceOutcome PlacedFile::Move() {
  if (!run_ || !intended_) return PlaceOutcome::Failed;
  const PlaceOutcome outcome = run_->platform->PlaceNew(work_, intent_[0]);
  if (outcome == PlaceOutcome::Placed) {
    placed_ = true;
    run_->record.Note(step_, true, kPlaced, intent_);
  }
  return outcome;
}

void PlacedFile::Abandon() {
  if (!run_) return;
  if (!replayed_ && !placed_) {
    text_.Close();
    DeleteBestEffort(*run_->platform, work_);
    if (intended_) run_->record.Note(step_, true, kPlaced, {""});  // given up: no path
    run_->record.MarkUnfinished();  // the next run of the message makes it again
  }
  text_.Close();
  run_ = nullptr;
}
