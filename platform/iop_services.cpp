/*
 * Maps a service name to the start of its server and, on an IOP reboot, stops those servers again;
 * the libsd start does nothing and returns 0.
 */
#include "platform/iop_services.h"

#include <cstring>

#include "platform/amigamod_server.h"
#include "platform/cdvd_server.h"
#include "platform/pcm_output.h"
#include "platform/pcm_server.h"
#include "platform/sif.h"

int iop_service_cdvd_start(int, char**) { return cdvd_server_start(); }

int iop_service_vkpcm_start(int, char**) { return pcm_server_start(); }

int iop_service_amigamod_start(int, char**) { return amigamod_server_start(); }

int iop_service_libsd_start(int, char**) { return 0; }

int iop_service_start(const char* name, int argc, char** argv)
{
    static constexpr struct {
        const char* name;
        int (*start)(int, char**);
    } services[] = {
        {"cdvd", iop_service_cdvd_start},
        {"vkpcm", iop_service_vkpcm_start},
        {"amigamod", iop_service_amigamod_start},
        {"libsd", iop_service_libsd_start},
    };
    // A null name matches no entry and gives -1.
    for (const auto& s : services)
        if (name != nullptr && std::strcmp(name, s.name) == 0)
            return s.start(argc, argv);
    return -1;
}

// The PCM server is dropped from SIF by its id and its stream output closed; libsd has nothing to
// stop.
void iop_services_stop()
{
    cdvd_server_stop();
    amigamod_server_stop();
    sif_remove_server(pcm_server_id);
    pcm_output_close(pcm_source::stream);
}
