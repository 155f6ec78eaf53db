// The first release's folder listing request: the path alone.
#include "frontend/cdvd.h"

int cdvd_get_dir(const char* path, const char* filter, cdvd_toc_entry* table, int max)
{
    if (!cdvd_state.initialised)
        return -1;
    return cdvd_fetch_listing(cdvd_start_listing(path, 0, filter), table, max);
}
