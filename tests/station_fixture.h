// A copy of the sample station in a temporary folder, mapped as drive C of
// a fake platform, for running the servers' logic on real files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ostrel/state/run_context.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/temp_tree.h"
#include "tests/scripted_engine.h"
#include "tests/support/sample_station.h"

class StationTest : public ::testing::Test {
 protected:
  StationTest();

  // Native path below the station's KESTRUM folder ("mail/send").
  std::string Native(const std::string& relative) const { return tree.Path("KESTRUM/" + relative); }
  void Write(const std::string& relative, const std::string& content) const {
    tree.WriteFile("KESTRUM/" + relative, content);
  }
  std::string Read(const std::string& relative) const { return tree.ReadFile("KESTRUM/" + relative); }
  bool Has(const std::string& relative) const { return tree.Exists("KESTRUM/" + relative); }
  // The files in a station folder, without its folders and the
  // placeholders git keeps.
  std::vector<std::string> Files(const std::string& relative) const;

  // Puts a received message (text with "\n" line ends, stored with CR LF)
  // into the user's receive folder and returns its host path.
  std::string Receive(const std::string& name, const std::string& text) const;

  // Runs Ostrel's driver on a command line; returns its problem text.
  std::string RunOstrel(const std::string& commandLine);
  // Runs Tamsel's driver on a command line; returns its problem text.
  std::string RunTamsel(const std::string& commandLine);

  // Fills a run as the driver has it once it has read the header of a
  // message from N1ABC (at N9XYZ.#NE) to N0CALL: folders, the work folder,
  // settings, the language file, the id KR0041.
  void PrepareRun(RunContext& run);

  // Switches the station's debug log on.
  void EnableDebug();

  // The run report as "notes ids".
  std::string RunReport() const;

  TempTree tree;
  FakePlatform platform{{{'C', tree.Root()}}};
  ScriptedEngine engine{platform};
  LinkedSevenPlusEngine realEngine;
  SevenPlusEngine* engineInUse = &engine;  // the scripted one unless a test says so
};

using sample_station::Crlf;
using sample_station::Lf;
using sample_station::ReadNative;
using sample_station::WriteNative;
