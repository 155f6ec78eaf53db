#include "frontend/rom_list.h"

#include <algorithm>
#include <cstring>

ui_rom_list_t ui_rom_list;

void rom_display_name(char* name, size_t size, const char* file)
{
    // A name no longer than its extension shows as an empty name.
    const size_t length = std::strlen(file);
    const size_t shown = std::min(length - std::min(length, rom_extension_length), size - 1);
    std::memcpy(name, file, shown);
    name[shown] = 0;
    std::replace(name, name + shown, '_', ' ');
}
