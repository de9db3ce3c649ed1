#include "ostrel/state/footers.h"

std::string OstrelShortFooter() { return "This file was generated automatically by OSTREL Ver 2.2R (32Bit)\n"; }

std::string OstrelLongFooter() {
  return OstrelShortFooter() + "Ostrel is a free Ack, QSL and 7PLUS server for Kestrum, by the Ostrel authors.\n";
}
