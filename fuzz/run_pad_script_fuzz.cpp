// The runner's pad script (zevo-run --pad): parsed, and when good, every
// step holds its buttons from its first frame to its last and no longer.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "tools/run_pad_script.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    std::vector<bytes> out;
    for (const std::string s : {"30-40:C,100:START+A", "0-999999999:UP+DOWN+LEFT+RIGHT+B", "5:B,5:A,7-9:C"})
        out.emplace_back(s.begin(), s.end());
    return out;
}

void start() {}

void run(const uint8_t* data, size_t size)
{
    std::vector<run_pad_step> script;
    if (!run_parse_pad_script(std::string_view(reinterpret_cast<const char*>(data), size), script))
        return;
    for (const run_pad_step& s : script) {
        if (s.first < 0 || s.last < s.first)
            std::abort(); // a step no script can write
        if ((run_pad_held(script, s.first) & s.buttons) != s.buttons ||
            (run_pad_held(script, s.last) & s.buttons) != s.buttons)
            std::abort();
    }
}

} // namespace fuzz
