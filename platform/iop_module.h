// What an IOP module sees of the I/O processor: the ioman device and file
// records, and the kernel libraries it imports (ioman, sysmem, stdio,
// sysclib).  A module is a loadable object whose one exported symbol is
// iop_module_entry; the loader hands it the import table and its arguments,
// and the module's import stubs call through that table.  Module code calls
// the libraries as iop::AddDrv, iop::printf and so on.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace iop {

struct iop_file;
struct iop_device;

// ioman's table of device operations, in ioman's order.
struct iop_device_ops {
    int (*init)(iop_device* device);
    int (*deinit)(iop_device* device);
    int (*format)(iop_file* file);
    int (*open)(iop_file* file, const char* name, int mode);
    int (*close)(iop_file* file);
    int (*read)(iop_file* file, void* buffer, int size);
    int (*write)(iop_file* file, void* buffer, int size);
    int (*lseek)(iop_file* file, int offset, int whence);
    int (*ioctl)(iop_file* file, int command, void* argument);
    int (*remove)(iop_file* file, const char* name);
    int (*mkdir)(iop_file* file, const char* name);
    int (*rmdir)(iop_file* file, const char* name);
    int (*dopen)(iop_file* file, const char* name);
    int (*dclose)(iop_file* file);
    int (*dread)(iop_file* file, void* entry);
    int (*getstat)(iop_file* file, const char* name, void* stat);
    int (*chstat)(iop_file* file, const char* name, void* stat, unsigned int mask);
};
inline constexpr int iop_device_op_count = 17;
static_assert(sizeof(iop_device_ops) == iop_device_op_count * sizeof(void*));

inline constexpr unsigned int IOP_DT_FS = 16;  // a file-system device

// The device record a driver registers.
struct iop_device {
    const char* name;
    unsigned int type;
    unsigned int version;
    const char* description;
    iop_device_ops* ops;
};

// ioman's record of one open file: the same record stays with the file from
// its open to its close.
struct iop_file {
    int mode;
    int unit;
    iop_device* device;
    void* private_data;
};

// Open modes and seek origins of ioman.
inline constexpr int IOP_O_RDONLY = 0x0001;
inline constexpr int IOP_SEEK_SET = 0;
inline constexpr int IOP_SEEK_CUR = 1;
inline constexpr int IOP_SEEK_END = 2;

// sysmem's allocation modes.
inline constexpr int IOP_ALLOC_FIRST = 0;

// The import table the loader hands to a module's entry.
struct iop_imports {
    uint32_t size;  // sizeof(iop_imports), checked by the module
    // ioman
    int (*AddDrv)(iop_device* device);
    int (*DelDrv)(const char* name);
    int (*open)(const char* name, int mode);
    int (*close)(int fd);
    int (*read)(int fd, void* buffer, int size);
    int (*lseek)(int fd, int offset, int whence);
    // sysmem
    void* (*AllocSysMemory)(int mode, int size, void* where);
    int (*FreeSysMemory)(void* block);
    // stdio
    int (*vprintf)(const char* format, va_list arguments);
    // sysclib
    void* (*memcpy)(void* to, const void* from, size_t size);
    void* (*memset)(void* to, int value, size_t size);
    int (*strcmp)(const char* a, const char* b);
    char* (*strncpy)(char* to, const char* from, size_t size);
    size_t (*strlen)(const char* text);
    // The stand-in's own services, started by its service modules.
    int (*service_start)(const char* name, int argc, char** argv);
};

// ---- Module side: the import stubs ----
int AddDrv(iop_device* device);
int DelDrv(const char* name);
int open(const char* name, int mode);
int close(int fd);
int read(int fd, void* buffer, int size);
int lseek(int fd, int offset, int whence);
void* AllocSysMemory(int mode, int size, void* where);
int FreeSysMemory(void* block);
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* memcpy(void* to, const void* from, size_t size);
void* memset(void* to, int value, size_t size);
int strcmp(const char* a, const char* b);
char* strncpy(char* to, const char* from, size_t size);
size_t strlen(const char* text);
int service_start(const char* name, int argc, char** argv);

}  // namespace iop

// Each module defines its start; the stubs' entry calls it with the module's
// arguments (argv[0] is the module's path).
int iop_module_start(int argc, char** argv);

// The loader looks this symbol up; it returns the start's result.
using iop_module_entry_function = int (*)(const iop::iop_imports* imports, int argc, char** argv);
inline constexpr const char* iop_module_entry_name = "iop_module_entry";
