// The handler families the core installs into cpu68k_handler_table. Each
// family file defines one `const m68k::family`; declare it here and list it
// below, both under your group's heading, so that groups never touch the
// same lines.
#include "m68k/handler.h"

// Lines 0-2.
extern const m68k::family m68k_family_line0;
extern const m68k::family m68k_family_line1;
extern const m68k::family m68k_family_line2;

// Lines 3-5.
extern const m68k::family m68k_family_line3;
extern const m68k::family m68k_family_line4;
extern const m68k::family m68k_family_line5;

// Lines 6-F.
extern const m68k::family m68k_family_line6;
extern const m68k::family m68k_family_line7;
extern const m68k::family m68k_family_line8;
extern const m68k::family m68k_family_line9;
extern const m68k::family m68k_family_lineb;
extern const m68k::family m68k_family_linec;
extern const m68k::family m68k_family_lined;
extern const m68k::family m68k_family_linee;
extern const m68k::family m68k_family_line_traps;

namespace {

constexpr const m68k::family* all_families[] = {
    // Lines 0-2.
    &m68k_family_line0,
    &m68k_family_line1,
    &m68k_family_line2,

    // Lines 3-5.
    &m68k_family_line3,
    &m68k_family_line4,
    &m68k_family_line5,

    // Lines 6-F.
    &m68k_family_line6,
    &m68k_family_line7,
    &m68k_family_line8,
    &m68k_family_line9,
    &m68k_family_lineb,
    &m68k_family_linec,
    &m68k_family_lined,
    &m68k_family_linee,
    &m68k_family_line_traps,
};

} // namespace

const std::span<const m68k::family* const> m68k_families(all_families);
