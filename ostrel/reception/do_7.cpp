#include "ostrel/reception/reception.h"

void Do7(RunContext& /*run*/) {}
