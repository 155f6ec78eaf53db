#include "core/machine.h"

int main(int argc, char** argv) { return zevo_main(argc, argv); }
