#include "ostrel/reception/reception.h"

void DoCor(RunContext& /*run*/, const std::string& /*name*/) {}
