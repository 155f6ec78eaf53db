// The console's file I/O, standing in for the platform library's client:
// paths are "device:path", with '\' or '/' as separators.
//
// Each device is either a host folder or a registered driver.  The host
// folders of the console's own devices come from environment variables, read
// at the first call, and can be changed with fio_set_device_root:
//
//   "cdrom0:"  ZEVO_CDROM0_ROOT  (default: the CD folder ZEVO_CDFS_ROOT, else
//                                "cd" in the working directory); a ";1" version
//                                suffix on the file name is dropped
//   "mc0:"     ZEVO_MC0_ROOT     (default "mc0" in the working directory)
//              ZEVO_MC0_SIZE_KB  size of the memory card in KB (default 8192, an
//                                8 MB card); 0 leaves the slot empty
//
// The memory card's folder behaves as the card: every write reaches the disk
// before the call returns (a file created or written is never left half
// written by a crash after the call), a write that would overfill the card is
// refused whole with -ENOSPC, and with no card in the slot every call on
// "mc0:" answers -ENODEV.
//
// "cdfs:" is not one of the console's own devices: the IOP's CD/DVD module
// registers it when it starts (platform/cdvd_server.h; a host runner that
// starts no modules serves it with fio_set_device_root).  Other devices (such
// as "vkdata:") are served by drivers that register.
//
// Results follow the console's conventions: negative error codes (-errno) on
// failure; a successful fioOpen never returns 0.  A path always starts at its
// device's root (a leading separator means that root); a path with a ".."
// part, or one that names another device or drive, is refused with -EACCES.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum : int {
    FIO_O_RDONLY = 0x0001,
    FIO_O_WRONLY = 0x0002,
    FIO_O_RDWR = 0x0003,
    FIO_O_APPEND = 0x0100,
    FIO_O_CREAT = 0x0200,
    FIO_O_TRUNC = 0x0400,
    FIO_O_EXCL = 0x0800,
};

enum : int { FIO_SEEK_SET = 0, FIO_SEEK_CUR = 1, FIO_SEEK_END = 2 };

int fioOpen(const char* name, int mode);
int fioClose(int fd);
int fioRead(int fd, void* buffer, int size);
int fioWrite(int fd, const void* buffer, int size);
int fioLseek(int fd, int offset, int whence);
int fioMkdir(const char* name);
// The same open as the IOP's own code makes it (the module loader reading a
// module, a driver opening its file): it does not pass the trace of the
// program's calls (platform/trace.h).
int fio_iop_open(const char* name, int mode);

// A device served by code rather than a host folder.  `name` is the path
// after the device prefix, exactly as given.  open returns a handle of the
// driver's own (>= 0) or a negative error; the other calls take that handle.
// A null member answers -ENOTSUP.
struct fio_driver {
    int (*open)(void* context, const char* name, int mode);
    int (*close)(void* context, int handle);
    int (*read)(void* context, int handle, void* buffer, int size);
    int (*write)(void* context, int handle, const void* buffer, int size);
    int (*lseek)(void* context, int handle, int offset, int whence);
    int (*mkdir)(void* context, const char* name);
};

// Serves `device` (without the ':') by `driver`; replaces what served it
// before.  Returns 0, or a negative error when the device table is full or the
// name is empty or too long.
int fio_register_driver(const char* device, const fio_driver* driver, void* context);
// Serves `device` from a host folder.  Returns 0 or a negative error.
int fio_set_device_root(const char* device, const char* host_folder);
// Forgets a device; its open files stay usable until closed.
int fio_remove_device(const char* device);

// What a host-folder device stands in for: a removable medium that may be
// absent, of a fixed capacity (0: unlimited, counted in 1 KB clusters), whose
// writes are synchronous.
struct fio_medium {
    bool present = true;
    uint64_t capacity = 0;
    bool durable = false;
};
// Sets or reads the medium of a host-folder device.  0 or a negative error.
int fio_set_medium(const char* device, const fio_medium& medium);
int fio_get_medium(const char* device, fio_medium& medium);
// The host folder of a host-folder device, or an empty string.
std::string fio_device_root(const char* device);
// The host path of "device:path" on a host-folder device; 0 or a negative
// error (a path that would leave the device's folder is refused).
int fio_host_path(const char* name, std::string& out);
// Bytes that the files below the device's folder take, each rounded up to
// whole 1 KB clusters.
uint64_t fio_device_usage(const char* device);
// Makes a removal or creation inside `host_folder` durable (syncs the folder).
void fio_sync_folder(const std::string& host_folder);

// The parts of a path below a device's root: '/' or '\' separators, empty and
// "." parts dropped and, with strip_version, an ISO 9660 version suffix
// (";1") dropped from the last part.  False for a path with a ".." part.
bool fio_path_parts(std::string_view path, bool strip_version, std::vector<std::string_view>& parts);
