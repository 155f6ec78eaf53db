// Memory-card persistence: the options file, one SRAM file and one saved
// state per cartridge, and the save folder with its description and icon, all
// in the folder "zevo" of the card in port 0, slot 0.
//
// A cartridge's files are named by its checksum in decimal: "%d.zvr" holds
// its SRAM (the 64-byte header with the domestic name, then the SRAM bytes),
// "%d.zvs" its saved state (a 112-byte header, then the machine snapshot in
// an LZARI stream padded with zeros to a multiple of 16 bytes).
#pragma once

#include <cstdint>

inline constexpr uint32_t CARD_OPTIONS_SIZE = 16;
inline constexpr uint32_t CARD_STATE_HEADER_SIZE = 112;
inline constexpr uint32_t CARD_STATE_VERSION = 8;
inline constexpr uint32_t CARD_ICON_SYS_SIZE = 964;
inline constexpr uint32_t CARD_ICON_SIZE = 75888;

// The options file "mc0:/zevo/options.cfg".  Each release fills it its own
// way (release1/ and release2/card_files.cpp); a byte that a release does not
// use stays 0 and is not read.
struct options_file {
    uint8_t zero = 0;
    uint8_t version = 0;        // the format version (0 in the first release)
    uint8_t region = 0;         // the console's region, the automatic choice above it
    uint8_t default_region = 0;
    uint8_t renderer = 0;       // 0 Line, 1 Cell
    uint8_t sound_on = 0;
    uint8_t multimode_tv = 0;
    uint8_t frame_counter = 0;
    uint8_t pal_x = 0;          // the output modes' screen offsets (second release)
    uint8_t pal_y = 0;
    uint8_t ntsc_x = 0;
    uint8_t ntsc_y = 0;
    uint8_t unused[4] = {};
};
static_assert(sizeof(options_file) == CARD_OPTIONS_SIZE);

// The start of a saved-state file; the snapshot's LZARI stream follows.
struct state_file_header {
    uint8_t zero;
    uint8_t version;            // CARD_STATE_VERSION in the first release
    char name_domestic[49];     // the cartridge's names, zero-padded
    char name_overseas[49];
    uint8_t snapshot_size[4];   // little endian: the length of the snapshot
    uint8_t unused[8];
};
static_assert(sizeof(state_file_header) == CARD_STATE_HEADER_SIZE);

// The project's icon "zozaz.ico", made at build time (assets/make_icon.cpp).
extern const uint8_t card_icon[CARD_ICON_SIZE];

// 1 once card_open_sram has read or created the cartridge's SRAM file; the
// SRAM is written back only while it is 1.
extern uint32_t card_sram_open;

// How the card operations speak to the user: the error box of the front-end
// (options and SRAM), and the in-game menu's two message boxes (states).
struct card_messages_t {
    void (*error)(const char* message, int fatal);
    void (*busy)(const char* text);
    void (*wait_x)(const char* text);
};
extern card_messages_t card_messages;

void card_load_options();
void card_save_options();
void card_open_sram();
void card_flush_sram();
// card_flush_sram as the console is switched off: no box can be shown on the
// way out, so a failure is recorded as the run's last message, with the
// file's path, and echoed on the standard error.  False after a failure.
bool card_flush_sram_at_power_off();
void card_save_state();
void card_load_state();
// Makes the folder with icon.sys and the icon: 0 or more on success, -1 when
// the folder cannot be made, -2 when icon.sys cannot be opened, -6 when the
// icon file cannot be opened.
int32_t card_create_save_folder();
// Writes the full-width Shift-JIS form of `text` (two bytes a character, no
// terminator) at `destination`; returns the number of characters.
int32_t card_title_to_sjis(uint8_t* destination, const char* text);
