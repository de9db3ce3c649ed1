// The steps of Ostrel's station check (`ostrel /check`), one file each:
// Ostrel.ini, the language file, the file catalogue with the htm folders,
// BBS.TXT, and the daily part quota. Each reads the station as a run does
// (through a platform that refuses every change) and puts what it finds,
// with the mend for each problem, into the report.
#pragma once

#include <string>

#include "common/host_environment.h"
#include "common/station_check/check_report.h"
#include "ostrel/state/ostrel_settings.h"
#include "platform/platform.h"

// Ostrel.ini: what runs read from it, value by value. `settings` gets the
// values as a run reads them; false when runs stop at once (no file, or of
// another version).
bool CheckOstrelIni(Platform& station, CheckReport& report, const std::string& serverFolder,
                    OstrelSettings& settings);

// The language file named in Ostrel.ini: every section and line a reply
// uses, in plain ASCII. `name` empty: none is named (Ostrel.ini says so).
void CheckLanguageFile(Platform& station, CheckReport& report, const std::string& serverFolder,
                       const std::string& name);

// dirc.txt and the host's htm* folders: what remote stations can ask for.
void CheckCatalogue(Platform& station, CheckReport& report, const HostEnvironment& env,
                    const OstrelSettings& settings);

// BBS.TXT (or PERSONAL.TXT's $BBS): the BBSs whose stations count as home.
void CheckHomeBbsList(Platform& station, CheckReport& report, const HostEnvironment& env);

// send.bin as the next run will take it, and the part messages dated for
// later days in the outgoing folder.
void ReportQuotaNow(Platform& station, CheckReport& report, const HostEnvironment& env,
                    const OstrelSettings& settings, const LocalTime& now);
