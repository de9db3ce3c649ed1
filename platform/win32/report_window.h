// A window that shows a long text to the operator (the station check's
// report) and waits until it is closed: the status window grown to show
// the text in a read-only box, in a fixed-pitch font, with scroll bars only
// where the text does not fit. Escape or Enter closes it, as Alt+F4 does.
#pragma once

#include <windows.h>

#include <string>

// Shows the text ("\n" line ends) under the title; returns when the operator
// closes the window. False when the window could not be made.
bool ShowReportWindow(HINSTANCE instance, const std::string& title, const std::string& text);

// The folder of the running program, with a closing backslash.
std::string ProgramFolder();
