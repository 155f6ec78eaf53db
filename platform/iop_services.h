// The stand-in's own IOP service modules.  Their loadable shells
// ("cdvd.irx", "vkpcm.irx", "amigamod.irx", "LIBSD.IRX") do nothing but call
// these starts through the import table, so a service exists only once its
// module has been loaded and started.
#pragma once

// The CD/DVD file system: RPC server 0x0B001337 and the device "cdfs:"
// (platform/cdvd_server.h).
int iop_service_cdvd_start(int argc, char** argv);
// The PCM output: RPC server 0x0B0110C5 (platform/pcm_server.h).
int iop_service_vkpcm_start(int argc, char** argv);
// The MOD player: RPC server 0x0BADCA11 (platform/amigamod_server.h).
int iop_service_amigamod_start(int argc, char** argv);
// The sound library loaded from the CD when the ROM has none.
int iop_service_libsd_start(int argc, char** argv);

// Starts the service of that name ("cdvd", "vkpcm", "amigamod", "libsd");
// -1 for an unknown name.
int iop_service_start(const char* name, int argc, char** argv);
// What a reboot of the IOP does to the services: every one stops.
void iop_services_stop();
