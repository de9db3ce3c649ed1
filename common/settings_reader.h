// Reads values out of the operator's settings files (a server's .ini and its
// language file). A value is found by its section and its position within
// the section; the names in front of "=" are free text nobody reads.
// Comment lines start with '#', empty lines with the line end; a line that
// begins with blanks is a setting line even when '#' follows.
#pragma once

#include <string>

#include "platform/platform.h"
#include "platform/text_file.h"

// The next setting line, line end included (lines come 99 characters at a
// time). False at the end of the file.
bool NextSettingLine(TextFile& file, std::string& line);

// The text after the first '=' of a setting line, with the blanks after it
// skipped; empty when the line has no '='.
std::string SettingValue(const std::string& line);

// The integer after the first '=' of the next setting line; 0 at the end.
int ReadIntSetting(TextFile& file);

// The value of the next setting line, cut at a tab or the line end, with one
// closing backslash removed. At the end of the file `value` is unchanged.
void ReadTextSetting(TextFile& file, std::string& value);

// As ReadTextSetting, but only within the section being read: at the next
// section's header line, or the end of the file, the file stays where it
// was, `value` is unchanged and the result is false.
bool ReadTextSettingInSection(TextFile& file, std::string& value);

// As ReadTextSetting, but also cut at the first blank.
void ReadWordSetting(TextFile& file, std::string& value);

// Positions the file just after the header line "[name]" (letter case not
// significant). Without one, shows the "Bad INI file" box, leaves the file
// at its end and returns false.
bool SeekSection(Platform& platform, TextFile& file, const std::string& name);
