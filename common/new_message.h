// A new message file for the host (a P record to send or an N record for
// the operator), named by the clock in one of the host's mail folders,
// created exclusively and written completely or not at all.
#pragma once

#include <string>

#include "common/complete_file.h"
#include "common/hex_time.h"
#include "common/server_run.h"

class NewMessage {
 public:
  // Finds a free name (FindFreeName) and creates the file. When another
  // program created that name first, goes on to the next free one. False
  // when the folder takes no new file; the debug log is the caller's.
  bool Create(ServerRun& run, const std::string& folder, NameForm form,
              NameExtensions tested = NameExtensions::Txt, const char* extension = ".txt");
  bool Write(const std::string& text) { return file_.Write(text); }
  TextFile& Text() { return file_.Text(); }
  const FreeName& Name() const { return name_; }
  // Closes the message; one that was not written completely is deleted, so
  // that the host never sends half a message. True when it is complete.
  bool Finish();
  // Deletes the message: something that belongs in it could not be had.
  void Abandon() { file_.Abandon(); }

 private:
  ServerRun* run_ = nullptr;
  FreeName name_;
  CompleteFile file_;
};
