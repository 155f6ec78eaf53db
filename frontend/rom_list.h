// The cartridge images that can be played: the .smd and .bin files of the
// CD's ROM folder ("\RoMs"), listed once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

// The path holds the whole CD path of the file, so that every entry listed
// can be opened: "cdfs:" and the path fit the main loop's 256-byte buffer.
inline constexpr size_t rom_path_size = 256 - 5;
// ".smd", ".bin"
inline constexpr size_t rom_extension_length = 4;

struct rom_entry {
    char name[64];            // display name: the file name less its extension, '_' shown as spaces
    char path[rom_path_size]; // the folder path and the file name, as "cdfs:" opens it after its prefix
};

struct ui_rom_list_t {
    rom_entry* table; // built once per power-on, never freed
    uint32_t count;
};
extern ui_rom_list_t ui_rom_list;

// Lists the ROM folder into ui_rom_list, in the CD's order; subfolders and
// files whose path would not fit are left out.  Every failure is a fatal
// error box: "Failed to allocate memory", "Failed to find rom directory", and
// "No roms found on CD" for a folder without a cartridge image.
void ui_build_rom_list();

// The name a file shows under in a list: the file name less its last four
// characters (the extension; none left of a shorter name), cut to size - 1
// characters, every '_' shown as a space.
void rom_display_name(char* name, size_t size, const char* file);
