/*
 * Checks a Tamsel station's setup and writes each finding to the CheckReport as Problem, Note or
 * Fine. CheckTamselStation runs the steps in a fixed order through one CheckFrame, and its
 * HostEnvironment is the state they share. The Tamsel.ini and packet.ini checks, and the callsign
 * step, fill env.userSuffix, env.ownCall and the human mode. FormMailFolders and the folder checks
 * after them rely on those values. The list of written folders is worked out once and used twice:
 * for the writability check and for finding work left over from earlier runs.
 */
#include "tamsel/check/tamsel_check.h"

#include "common/settings_reader.h"
#include "common/station_check/check_frame.h"
#include "common/station_check/receiving_now.h"
#include "common/station_check/settings_lines.h"
#include "common/text_util.h"
#include "tamsel/state/tamsel_flags.h"
#include "tamsel/state/tamsel_run.h"

namespace {

// Handed to CheckOwnCall as the effect it reports for the own callsign; runs put env.ownCall on
// their notes as recipient.
const char kWithoutCall[] =
    "Tamsel's notes to you are addressed to nobody, so the host may not show them.";

// Tamsel.ini's first three lines, in the order runs read them.
const PositionalValue kFlags[] = {
    {"debug", "There is no debug log."},
    {"keep bulletin", "Handled bulletins are deleted."},
    {"overwrite decoded", "A decoded file whose name 7decode holds already is left in 7extract."},
};

// Tamsel.ini: the first three lines by position, whatever they say (no
// comment is skipped there); a flag is on only for the number 1.
void CheckTamselIni(Platform& station, CheckReport& report, const std::string& serverFolder) {
  // ReadSettingsLines splits the file into pieces, and a line over 99 characters becomes a piece
  // plus a continued piece, so piece i is not always line i.
  const std::string path = serverFolder + "\\Tamsel.ini";
  const SettingsLines lines = ReadSettingsLines(station, path);
  if (!lines.opened) {
    report.Problem(path + " is missing.",
                   "Tamsel runs with debug off, keep bulletin off and overwrite decoded on, whatever "
                   "you meant to set.",
                   "Copy Tamsel.ini from the release (or the sample station) into " + serverFolder +
                       " and set its three numbers.");
    // Stopping here keeps the per-line loop from also reporting all three lines as missing.
    return;
  }
  // The flags come from the same reader runs use, so the Fine summary shows what a run would
  // really take.
  const TamselFlags flags = ReadTamselFlags(station, serverFolder);
  // Same order as kFlags, so on[i] belongs to kFlags[i].
  const bool on[] = {flags.debug, flags.keepBulletin, flags.overwriteDecoded};
  int problems = 0;
  for (std::size_t i = 0; i < std::size(kFlags); ++i) {
    const std::string mend = Format("Make line %d of Tamsel.ini read \"%s = 1\" (on) or \"%s = 0\" (off); "
                                    "the first three lines are read by position.",
                                    static_cast<int>(i + 1), kFlags[i].name, kFlags[i].name);
    if (i >= lines.pieces.size()) {
      ++problems;
      report.Problem(Format("%s has no line %d, which gives %s.", path.c_str(), static_cast<int>(i + 1), kFlags[i].name),
                     Format("The %s flag keeps its start value (%s).", kFlags[i].name, on[i] ? "on" : "off"),
                     mend);
      continue;
    }
    const SettingsPiece& piece = lines.pieces[i];
    const std::string value = SettingValue(piece.text);
    const int number = ParseLeadingInt(value);
    std::string wrong;
    // The first test that matches wins. A continued piece is reported as such even if it reads "=
    // 1", and "debug = 2" gets past every test but the last, giving "gives 2; only 1 switches it
    // on".
    if (piece.continued)
      wrong = "is the rest of a line longer than 99 characters";
    else if (!piece.text.empty() && piece.text[0] == '#')
      wrong = "is a comment, but Tamsel reads its first three lines whatever they say";
    else if (piece.text.find('=') == std::string::npos)
      wrong = "has no \"=\"";
    else if (!HoldsNumber(value))
      wrong = "holds no number after \"=\"";
    else if (number != 0 && number != 1)
      wrong = Format("gives %d; only 1 switches it on", number);
    if (wrong.empty()) continue;
    ++problems;
    // whenZero comes from kFlags, in the same order as the lines.
    report.Problem(path + " " + WhereIs(piece) + ", which gives " + kFlags[i].name + ", " + wrong + ".",
                   std::string("The flag is off: ") + kFlags[i].whenZero, mend);
  }
  // The summary line appears only when all three lines passed; any one problem suppresses it.
  if (problems == 0)
    report.Fine(Format("%s: debug %s, keep bulletin %s, overwrite decoded %s.", path.c_str(),
                       on[0] ? "on" : "off", on[1] ? "on" : "off", on[2] ? "on" : "off"));
}

// HUMAN_MODE in the host's packet.ini, which tells how many header lines a
// bulletin has.
void CheckHumanMode(Platform& station, CheckReport& report, HostEnvironment& env) {
  const std::string path = env.hostRoot + "\\packet.ini";
  // Read before the existence test, so env holds the human mode even when packet.ini is missing.
  ReadHumanMode(station, env);
  if (!station.Exists(path)) {
    report.Note(path + " is missing: Tamsel reads bulletins with human mode off (5 header lines).");
    return;
  }
  // Only these exact spellings count as well formed, so "true" or "True" falls through to the
  // problem below.
  if (env.humanModeValue == "TRUE" || env.humanModeValue == "FALSE") {
    report.Fine(path + ": human mode " + (env.humanMode ? "on (7 header lines)." : "off (5 header lines)."));
    return;
  }
  report.Problem(path + " gives HUMAN_MODE as \"" + env.humanModeValue +
                     "\"; Tamsel takes human mode as on only for TRUE, in capitals.",
                 "Tamsel reads bulletins with 5 header lines: if the host writes 7 in human mode, "
                 "two header lines are read as the bulletin's body.",
                 "Write HUMAN_MODE=TRUE or HUMAN_MODE=FALSE under [TERMINAL] in packet.ini (the host's "
                 "own settings).");
}

// What Tamsel's runs can't do without each folder they write.
const UnwritableEffects kTamselEffects = {
    "7pluslog.txt and the station's lock file can't be written.",
    "No run report or debug log can be written.",
    "Your notes can't be written: a bulletin whose note can't be written stays where the host "
    "stored it.",
    "No correction request can be sent to a bulletin's sender.",
    "No 7PLUS part or correction file can be taken from a bulletin: such bulletins stay where "
    "the host stored them.",
    "Decoded files stay in 7extract; their notes say so.",
    "",
};

}  // namespace

CheckOutcome CheckTamselStation(Platform& platform, const CheckedProgram& program) {
  CheckFrame check(platform, "Tamsel", kTamselShownVersion, "servers\\bulls");
  // Nothing else can be checked without the host's folder; Finish still turns the report gathered
  // so far into the outcome.
  if (!check.FindHostRoot()) return check.Finish();
  ReadOnlyPlatform& station = check.station;
  HostEnvironment& env = check.env;
  CheckTamselIni(station, check.report, env.serverFolder);
  // The user's suffix and own callsign must be in env before FormMailFolders, which forms the
  // user's own send folder from it.
  env.userSuffix = ReadUserSuffix(station, env.hostRoot);
  env.ownCall = CheckOwnCall(station, check.report, env.hostRoot, kWithoutCall);
  CheckHumanMode(station, check.report, env);
  FormMailFolders(env, SendFolder::UsersOwn);
  // Kept so that the writability check and the leftover search look at the same folders.
  const std::vector<WrittenFolder> written = FoldersRunsWrite(env, kTamselEffects);
  CheckWrittenFolders(station, check.report, env.hostRoot, written);
  CheckArchiveChecker(station, check.report, env.hostRoot, program.checkerComesWithPrograms);
  CheckEngineLibrary(station, check.report, program.engineLibrary);
  // The lock check's result sets check.now, which ReportReceivingNow reads next.
  check.BeginNow(CheckStationLock(station, check.report, env.hostRoot));
  ReportReceivingNow(station, check.report, env.hostRoot, check.now);
  ReportWorkLeftovers(station, check.report, WorkLeftoverFolders(written, env));
  return check.Finish();
}
