/*
 * Helpers shared by the tests and the fuzz targets. They read and write native files byte for
 * byte, convert line ends, and edit a settings text. They also copy the sample station out of the
 * source tree and fill a RunContext the way Ostrel's driver has it after reading a header.
 */
#include "tests/support/sample_station.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ostrel/requests/language_file.h"

namespace fs = std::filesystem;

namespace sample_station {

std::string ReadNative(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteNative(const std::string& path, const std::string& bytes) {
  std::error_code error;
  const fs::path parent = fs::path(path).parent_path();
  // The error_code overload keeps a failed folder creation from throwing; the failure then shows
  // up when the file is opened.
  if (!parent.empty()) fs::create_directories(parent, error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // After close, the stream state reports a failed open, write or close as false.
  return static_cast<bool>(out);
}

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A CR goes before every LF, so "a\nb" becomes "a\r\nb"; text that already has CR LF ends up
    // with CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string Lf(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

std::string DebugOn(std::string settings) {
  const std::size_t at = settings.find("debug = 0");
  // Only the first "debug = 0" is replaced; 9 is its length. Text without that line comes back
  // unchanged.
  if (at != std::string::npos) settings.replace(at, 9, "debug = 1");
  return settings;
}

std::string SamplePath(const std::string& relative) {
  const std::string sample = KESTRUM_SOURCE_DIR "/examples/station";
  // KESTRUM_SOURCE_DIR joins the literal at compile time.
  return relative.empty() ? sample : sample + "/" + relative;
}

// This overload of fs::copy has no error_code, so a failed copy throws filesystem_error.
void LaySampleStation(const std::string& root) { fs::copy(SamplePath(), root, fs::copy_options::recursive); }

bool PrepareOstrelRun(RunContext& run) {
  run.env.hostRoot = "C:\\KESTRUM";
  run.env.serverFolder = "C:\\KESTRUM\\servers\\receive";
  run.env.ownCall = "N0CALL";
  run.env.userSuffix = "\\N0CALL\\";
  FormMailFolders(run.env, SendFolder::Shared);
  // Without readable settings the run is not filled any further and the caller gets false.
  if (ReadOstrelSettings(run.Os(), run.env.serverFolder, run.settings) != SettingsOutcome::Read) return false;
  run.commandWords = {kMessagePath, "KR0041"};
  run.header = {"N0CALL", "N1ABC", "N9XYZ.#NE", "Hello"};
  run.bid = "KR0041";
  const std::string work = "C:\\KESTRUM\\servers\\work";
  // A failed CreateFolder is accepted when the folder already exists, so a second preparation in
  // the same tree still succeeds.
  if (!run.Os().CreateFolder(work) && !run.Os().Exists(work)) return false;
  run.record.UseFolder(run.Os(), work);
  OpenLanguageFile(run);
  return true;
}

}  // namespace sample_station
