// The names runs give their files in the station's work folder
// (servers\work): a run's record "<program>-<16 hex digits>.job", the files
// its steps write there ("<record name>.s<step>", "<record name>.rewrite",
// "single.s<step>"), and the work names of files that replace others
// ("~$<name>"). Clearing the folder removes only such names: anything else
// found there was put there by hand or by another program, and stays.
#pragma once

#include <string>

// Letter case does not matter.
bool IsWorkFileName(const std::string& name);
// A run's record ("ostrel-0123456789abcdef.job").
bool IsRecordName(const std::string& name);
