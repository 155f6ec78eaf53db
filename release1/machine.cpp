/*
 * Machine reset is the shared reset routine, with nothing added.
 */
#include "core/machine.h"

void machine_reset() { machine_reset_common(); }
