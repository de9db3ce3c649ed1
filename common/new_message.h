// A new message file for the host (a P record to send or an N record for
// the operator), written whole in the station's work folder and only then
// moved into one of the host's mail folders under a name the clock gives
// (FindFreeName), as one step of the run's record. A name another program
// took meanwhile is never written over: the next free one is used.
#pragma once

#include <string>

#include "common/free_name.h"
#include "common/placed_file.h"
#include "common/server_run.h"

class NewMessage {
 public:
  // Starts the message; its name is chosen when it is finished. False when
  // the work file can't be made; the debug log is the caller's.
  [[nodiscard]] bool Create(ServerRun& run, const std::string& folder, NameForm form,
              NameExtensions tested = NameExtensions::Txt, const char* extension = ".txt");
  bool Write(const std::string& text) { return file_.Write(text); }
  TextFile& Text() { return file_.Text(); }
  // The name it was placed under, once Finish succeeded.
  const FreeName& Name() const { return name_; }
  // Puts the message in place under a free name; one that was not written
  // completely is deleted instead, so that the host never sends half a
  // message. True when it is in place (also when an earlier run of this
  // message placed it: then nothing was written again).
  [[nodiscard]] bool Finish();
  // Deletes the message: something that belongs in it could not be had.
  void Abandon() { file_.Abandon(); }
  // An earlier run of this message placed it: what is written goes nowhere.
  bool Replayed() const { return file_.Replayed(); }
  // Finish failed because the message, written whole, could not be put
  // into its folder (rather than because it was not written whole).
  bool NotPlaced() const { return notPlaced_; }

 private:
  ServerRun* run_ = nullptr;
  std::string folder_;
  NameForm form_ = NameForm::SingleStep;
  NameExtensions tested_ = NameExtensions::Txt;
  const char* extension_ = ".txt";
  FreeName name_;
  PlacedFile file_;
  bool notPlaced_ = false;
};
