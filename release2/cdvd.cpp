// The second release's folder listing request: a mode word, then the path.
#include "frontend/cdvd.h"
#include "release2/browser.h"

int cdvd_get_dir(const char* path, const char* filter, int mode, cdvd_toc_entry* table, int max)
{
    if (!cdvd_state.initialised)
        return -1;
    cdvd_set_request_word(mode);
    return cdvd_fetch_listing(cdvd_start_listing(path, 4, filter), table, max);
}
