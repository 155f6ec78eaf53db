// Whole journeys through a built console program: a pad script written as
// steps, pictures of chosen blanks, and the run itself, headless on a CD
// folder and a card folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png.h"
#include "runner/runner_support.h"

namespace runner_test {

// The pad script and the pictures of one run, written as steps: each press
// comes a number of blanks after the one before it, so a step's timing reads
// as "how long the screen before it takes".
class journey_script {
public:
    // Holds `items` for `hold` blanks, `wait` blanks after the last press began;
    // returns the blank of the press.
    uint64_t press(uint64_t wait, const std::string& items, uint64_t hold = 1)
    {
        now_ += wait;
        script_ += (script_.empty() ? "" : ",") + std::to_string(now_) +
                   (hold > 1 ? "-" + std::to_string(now_ + hold - 1) : "") + ":" + items;
        return now_;
    }
    // `times` presses of `items` 4 blanks apart, the first `wait` blanks
    // after the last press (a menu takes one press per item moved).
    void press_times(int times, uint64_t wait, const std::string& items)
    {
        for (int i = 0; i < times; ++i)
            press(i == 0 ? wait : 4, items);
    }
    // A picture of the blank `offset` blanks after the last press.
    fs::path shot(const fs::path& dir, const std::string& name, int64_t offset)
    {
        const fs::path file = dir / (name + ".png");
        shots_ += (shots_.empty() ? "" : ",") + std::to_string(now_ + offset) + ":" + file.string();
        return file;
    }
    // Pictures of the blanks `first` to `last` after the last press.
    std::vector<fs::path> shots(const fs::path& dir, const std::string& name, int64_t first, int64_t last)
    {
        std::vector<fs::path> files;
        for (int64_t offset = first; offset <= last; ++offset)
            files.push_back(shot(dir, name + "-" + std::to_string(offset), offset));
        return files;
    }
    uint64_t now() const { return now_; }
    const std::string& script() const { return script_; }
    const std::string& shots() const { return shots_; }

private:
    uint64_t now_ = 0;
    std::string script_, shots_;
};

inline gs_picture picture(const fs::path& file)
{
    gs_picture p;
    EXPECT_TRUE(png_read(file.string(), p)) << "no picture " << file;
    return p;
}

// The game's own lines of two pictures are the same (the first `lines`:
// the frame counter below or over the picture moves on).
inline bool same_game_picture(const gs_picture& a, const gs_picture& b, size_t lines = 224)
{
    return a.width == b.width && a.pixels.size() >= lines * a.width && b.pixels.size() >= lines * a.width &&
           std::equal(a.pixels.begin(), a.pixels.begin() + lines * a.width, b.pixels.begin());
}

// Whether one of the pictures shows the game as `wanted` does.  The same
// machine state reaches the screen a blank or two apart after different
// screens (a message box, an empty frame ring), so a match is looked for in
// a few blanks.
inline bool shown_in(const std::vector<fs::path>& files, const gs_picture& wanted, size_t lines = 224)
{
    return std::any_of(files.begin(), files.end(),
                       [&](const fs::path& p) { return same_game_picture(picture(p), wanted, lines); });
}

// Runs a console program headless on the CD folder `cd` and the card folder
// `card` with the script's pads and pictures until the blank `end`, printing
// the console calls named in `traced` (ZEVO_TRACE_CALLS).
inline run_result run_journey(const std::string& program, const std::string& cd, const fs::path& card,
                              const journey_script& j, uint64_t end, const std::string& traced = "")
{
    return run_command("ZEVO_TRACE_CALLS=" + quote(traced) + " ZEVO_HEADLESS=1 ZEVO_CDROM0_ROOT=" + quote(cd) +
                       " ZEVO_CDFS_ROOT=" + quote(cd) + " ZEVO_MC0_ROOT=" + quote(card.string()) +
                       " ZEVO_PAD_SCRIPT=" + quote(j.script()) + " ZEVO_SHOTS=" + quote(j.shots()) +
                       " ZEVO_END_AFTER_VBLANKS=" + std::to_string(end) + " timeout 300 " + quote(program));
}

} // namespace runner_test
