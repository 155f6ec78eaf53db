#include "platform/iop_services.h"

#include <cstdint>
#include <cstring>

#include "platform/fileio.h"
#include "platform/iop.h"
#include "platform/pcm_server.h"
#include "platform/sif.h"

namespace {

constexpr uint32_t cdvd_server_id = 0x0B001337;
constexpr uint32_t amigamod_server_id = 0x0BADCA11;

// Until the real servers exist, these answer every request with a negative
// reply word.
struct iop_services_state_t {
    alignas(64) int32_t cdvd_buffer[512];
    alignas(64) int32_t amigamod_buffer[64];
} iop_services_state;

void* refuse_request(int, void* buffer, int)
{
    static_cast<int32_t*>(buffer)[0] = -1;
    return buffer;
}

}  // namespace

int iop_service_cdvd_start(int, char**)
{
    auto& s = iop_services_state;
    if (const int r = sif_register_server(cdvd_server_id, refuse_request, s.cdvd_buffer, sizeof s.cdvd_buffer); r < 0)
        return r;
    return iop_serve_host_folder("cdfs", fio_cd_folder());
}

int iop_service_vkpcm_start(int, char**) { return pcm_server_start(); }

int iop_service_amigamod_start(int, char**)
{
    auto& s = iop_services_state;
    return sif_register_server(amigamod_server_id, refuse_request, s.amigamod_buffer, sizeof s.amigamod_buffer);
}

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
    for (const auto& s : services)
        if (name != nullptr && std::strcmp(name, s.name) == 0)
            return s.start(argc, argv);
    return -1;
}
