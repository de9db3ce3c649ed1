/*
 * The long footer is the short one, naming the shown version, with a second line added.
 */
#include "ostrel/state/footers.h"

std::string OstrelShortFooter() {
  return std::string("This file was generated automatically by OSTREL Ver ") + kOstrelShownVersion + "\n";
}

std::string OstrelLongFooter() {
  return OstrelShortFooter() + "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n";
}
