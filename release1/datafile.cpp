// The first release's datafile: its own count of zero bytes, and the background
// as its only picture.
#include "datafile_zeros.h"
#include "frontend/datafile.h"

uint32_t datafile_shipped_zeros() { return datafile_built_zeros; }

void datafile_load_pictures() { datafile_load_background(); }
