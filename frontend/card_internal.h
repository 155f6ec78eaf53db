// What each release's options and saved-state functions share: the reading
// and writing of the options file's 16 bytes, and the saving and loading of
// a state in a release's format.  Only the card files of the two releases
// include this.
#pragma once

#include <cstdint>

#include "frontend/card.h"

// Reads the options file into `file`: false when there is no usable card or
// no file (nothing said), or after "Failed to read configuration file!" for
// a short one.
bool card_read_options_file(options_file& file);
// Writes the options file (the folder made first when missing), with the
// error box for each failure.
void card_write_options_file(const options_file& file);

// An option byte as the on/off word the Options screen toggles: a stray byte
// from the file must not leave a value the toggles never reach.
inline uint32_t card_on_off(uint8_t byte) { return byte != 0 ? 1 : 0; }

// The four options that both releases keep alike in bytes 4-7 (renderer,
// sound, MultiMode TV, frame counter): taken from a file read, or a file to
// be written with them filled in.
void card_take_shared_options(const options_file& file);
options_file card_shared_options();

// A release's saved states: the version written in byte 1, the oldest
// version a load takes, and the size of the machine snapshot it carries.
struct card_state_format {
    uint8_t version;
    uint8_t oldest_version;
    uint32_t snapshot_size;
};
void card_save_state_as(const card_state_format& format);
void card_load_state_as(const card_state_format& format);
