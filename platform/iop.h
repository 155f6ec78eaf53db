// The I/O processor in the stand-in: its reboot, its module loader, and the
// kernel libraries that modules import (ioman, sysmem, stdio, sysclib; see
// platform/iop_module.h).
//
// Modules are loadable objects read through the file layer ("cdrom0:",
// "vkdata:", ...); each load maps a fresh copy, so a module restarted after a
// reboot starts from its initial state.  The console's ROM modules
// ("rom0:SIO2MAN", "rom0:PADMAN", "rom0:LIBSD", "rom0:MCMAN", "rom0:MCSERV")
// are built in; the host option ZEVO_ABSENT_MODULES (names separated by
// commas, e.g. "LIBSD,MCMAN") leaves some of them out.
//
// ioman devices that modules register are served to the EE through the file
// layer under their names ("vkdata:credits"); once a device is removed, its
// names no longer open and its open files answer -ENODEV.
#pragma once

#include <string>

#include "platform/iop_module.h"

// EE side.
// Reboots the IOP: every loaded module is dropped, with the devices and RPC
// servers that modules registered, the files they had open and the IOP's
// memory.  The image argument is not used (the console's default image).
int SifIopReset(const char* image, int mode);
// Loads the module at path and starts it with argv[0] = path and one more
// argument for each zero-terminated string of the argument block (length
// bytes).  Returns the module's id (above 0), or a negative value when the
// file is missing or is no module, or when its start answers a negative value.
int SifLoadModule(const char* path, int argument_length, const char* arguments);

// Host side.
// Everything the IOP printed since the last clear (it also goes to stderr).
const std::string& iop_console_text();
void iop_console_clear();
// The registered ioman device of that name, or nullptr.
iop::iop_device* iop_find_device(const char* name);
// Copies of module code mapped in the host process.
int iop_mapped_module_count();
// The import table the loader hands to every module it starts.
const iop::iop_imports& iop_module_imports();
// Replaces the list of absent ROM modules (ZEVO_ABSENT_MODULES).
void iop_set_absent_rom_modules(const char* names);
