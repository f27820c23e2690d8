/*
 * Answers every seam with empty text, without consulting the environment.
 */
#include "platform/fault_seams.h"

std::string FaultSetting(FaultSeam) { return {}; }
