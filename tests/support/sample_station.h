// What the tests and the fuzz targets share about the sample station
// (examples/station) and the files around it: reading and writing native
// files, the host's line ends, laying the station into a folder, its clock,
// and a run of Ostrel filled as its driver has it once the header is read.
// No test framework: the fuzz targets use it too.
#pragma once

#include <string>

#include "ostrel/state/run_context.h"
#include "platform/platform.h"

namespace sample_station {

// The sample station's clock: 1998-03-05 14:07:00 (HexTime 22300b84).
inline constexpr LocalTime kNow{1998, 3, 5, 14, 7, 0};
// Where a received message and a received bulletin lie, as the host names them.
inline constexpr char kMessagePath[] = "C:\\KESTRUM\\mail\\receive\\N0CALL\\22300b84.txt";
inline constexpr char kBulletinPath[] = "C:\\KESTRUM\\mail\\bulls\\22300b85.txt";

// A file's bytes; empty when it can't be read.
std::string ReadNative(const std::string& path);
// Writes the bytes as they are, making missing folders on the way; false
// when it can't.
bool WriteNative(const std::string& path, const std::string& bytes);

// "\n" to CR LF, as the host stores text; and back.
std::string Crlf(const std::string& text);
std::string Lf(const std::string& text);

// A server's settings file of the sample station (its "debug = 0" line)
// with the debug log switched on.
std::string DebugOn(std::string settings);

// The native path of a file of the sample station in the source tree
// ("FILES/UTILS/TOOL.ZIP"), or of the sample itself for an empty one.
std::string SamplePath(const std::string& relative = std::string());
// Copies the sample station into `root` (a folder that exists).
void LaySampleStation(const std::string& root);

// Fills a run as Ostrel's driver has it once it has read the header of a
// message from N1ABC (at N9XYZ.#NE) to N0CALL on the sample station (drive
// C): folders, the work folder, settings, the language file, the id KR0041.
// False when Ostrel.ini can't be read or the work folder can't be made.
bool PrepareOstrelRun(RunContext& run);

}  // namespace sample_station
