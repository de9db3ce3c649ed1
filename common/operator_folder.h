// What the 7PLUS engine leaves in a folder of the operator's when it makes
// a correction file there from an offered original: the correction files
// (base.cor, base.c01 ...), its report 7plus.out, and the work files it
// writes them under. Only what one call made is ever removed: the
// operator's own files stay as they are.
#pragma once

#include <set>
#include <string>

#include "platform/platform.h"

// The names of the files in a folder, lower case.
std::set<std::string> NamesIn(Platform& platform, const std::string& folder);

// A name (lower case) the engine gives a correction file of `base`, or its
// report; with `work`, also the work names it writes them under.
bool IsEngineOutput(const std::string& lowerName, const std::string& base, bool work = true);

// Removes the engine's outputs of `base` in `folder` that were not among
// `before` (lower-case names, as NamesIn gives them).
void RemoveWhatTheEngineMade(Platform& platform, const std::string& folder, const std::string& base,
                             const std::set<std::string>& before);

// The kind of the step of the run's record that runs the engine in an
// operator's folder: its fields are the folder, the base name and the
// names that were there before (and, once done, the names it made).
constexpr const char kMadeIn[] = "made in";

// The names of a set as one field of the run's record, and back.
std::string JoinNames(const std::set<std::string>& names);
std::set<std::string> SplitNames(const std::string& field);
