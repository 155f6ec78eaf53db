// Writes m68k/handler_names.h from the definition table: every handler of
// the 68000 under its own name, as a reference to its table slot.
//   handler_names OUTPUT
// The build target zevo_handler_names runs it on the source tree
// (cmake --build build --target zevo_handler_names); the handler-name test
// fails while the stored header is out of step with the table.
#include <cstdio>
#include <fstream>

#include "core/cpu68k.h"
#include "core/cpu68k_table.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: handler_names OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "// Every handler of the table under its own name: a reference to its slot\n"
           "// of cpu68k_handler_table, filled by cpu68k_init. Calling one calls the\n"
           "// handler that cpu68k_init installed there. Written by tools/handler_names.cpp\n"
           "// (cmake --build build --target zevo_handler_names); do not edit.\n"
           "#pragma once\n\n#include \"core/cpu68k.h\"\n\n// clang-format off\n";
    for (int s = 0; s < CPU68K_HANDLER_SLOTS; ++s)
        if (!(s & 1) || cpu68k_definitions[s / 2].flags_written())
            out << "inline cpu68k_handler& " << cpu68k_handler_name(s) << " = cpu68k_handler_table[" << s << "];\n";
    out << "// clang-format on\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "handler_names: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
