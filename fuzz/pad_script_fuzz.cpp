// The console pad stand-in's pad script (ZEVO_PAD_SCRIPT): checked, then,
// when good, played through a few vertical blanks with both ports read.
#include <string>

#include "fuzz/harness.h"
#include "platform/pad.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    std::vector<bytes> out;
    for (const std::string s : {"100:START,200-210:CROSS,2@0-299:ABSENT", "0-:ANALOG+LX=0+LY=255,3:STATE=2",
                                "1-2:UP+DOWN+LEFT+RIGHT+L1+R1+L2+R2+L3+R3 2@5:SELECT+SQUARE+TRIANGLE+CIRCLE"})
        out.emplace_back(s.begin(), s.end());
    return out;
}

void start() {}

void run(const uint8_t* data, size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);
    std::string error;
    // A script the checker rejects ends the input here, so only checked scripts reach the pad
    // host.
    if (!pad_host_check_script(script, error))
        return;
    pad_host_options options;
    options.script = script;
    pad_host_start(options, false);
    // Static and 64-byte aligned, so both ports' buffers stay valid after run returns; each port
    // gets its own row.
    static unsigned char buffers[2][PAD_BUFFER_SIZE] __attribute__((aligned(64)));
    padInit(0);
    for (int port = 0; port < 2; ++port)
        padPortOpen(port, 0, buffers[port]);
    unsigned char report[PAD_REPORT_SIZE];
    // Eight blanks, numbered from 1; after each, both ports have their state queried and a report
    // read.
    for (uint64_t blank = 1; blank <= 8; ++blank) {
        pad_host_vblank(blank);
        for (int port = 0; port < 2; ++port) {
            padGetState(port, 0);
            padRead(port, 0, report);
        }
    }
}

} // namespace fuzz
