// What every fuzz target shares: the seed corpus made from the project's own
// files, a console started once per process, and a machine reset per input.
//
// A target is one file fuzz/NAME_fuzz.cpp (built as zevo_fuzz_NAME) that
// defines the three functions below; fuzz/run.sh runs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzz {

using bytes = std::vector<uint8_t>;

// Defined by each target.
// The seed inputs (written out when ZEVO_FUZZ_SEEDS names a folder).
std::vector<bytes> seeds();
// Runs once per process before the first input.
void start();
// Runs one input; never keeps anything from it for the next one.
void run(const uint8_t* data, size_t size);

// ---------------------------------------------------------------------------
// Helpers for the targets.

// A file's bytes (empty when it cannot be read).
bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const uint8_t* data, size_t size);
// Regular files of a folder whose names end in one of the endings, in name
// order (none when the folder is absent, as the reference data may be).
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder,
                                            std::initializer_list<const char*> endings);
// The free cartridges of the reference data and the project's test programs.
std::vector<bytes> cartridges();
// The build's folders.
std::filesystem::path testdata();
std::filesystem::path build_dir();
// A scratch folder of this process, made on first use.
std::filesystem::path scratch();

// The headless console with the emulator's modules started (once).
void start_console();
// Starts the machine on a copy of an image (kept until the next call).
void start_image(const uint8_t* image, size_t size);
// Resets the machine on the image it runs, as the reset button does.
void reset_machine();
// Runs up to `frames` frames with the real scheduler, renderers and sound;
// an emulation error ends the run (the result is the frames completed).
int run_frames(int frames);

} // namespace fuzz
