// The second release's datafile: its own count of zero bytes, and the folder
// picture besides the background.
#include "datafile_zeros_rc2.h"
#include "frontend/datafile.h"
#include "release2/browser.h"

iif_image* ui_folder_picture;

uint32_t datafile_shipped_zeros() { return datafile_built_zeros; }

void datafile_load_pictures()
{
    datafile_load_background();
    ui_folder_picture = datafile_read_picture("vkdata:zevo-folder.iif", 16, 16, "Failed to read folder texture!\n");
}
