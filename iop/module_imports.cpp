// The import stubs and the entry of an IOP module: the loader hands over its
// import table, and every library call of the module goes through it.
#include "platform/iop_module.h"

namespace iop {

namespace {
const iop_imports* imports;
}

int AddDrv(iop_device* device) { return imports->AddDrv(device); }
int DelDrv(const char* name) { return imports->DelDrv(name); }
int open(const char* name, int mode) { return imports->open(name, mode); }
int close(int fd) { return imports->close(fd); }
int read(int fd, void* buffer, int size) { return imports->read(fd, buffer, size); }
int lseek(int fd, int offset, int whence) { return imports->lseek(fd, offset, whence); }
void* AllocSysMemory(int mode, int size, void* where) { return imports->AllocSysMemory(mode, size, where); }
int FreeSysMemory(void* block) { return imports->FreeSysMemory(block); }
int printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int n = imports->vprintf(format, arguments);
    va_end(arguments);
    return n;
}
void* memcpy(void* to, const void* from, size_t size) { return imports->memcpy(to, from, size); }
void* memset(void* to, int value, size_t size) { return imports->memset(to, value, size); }
int strcmp(const char* a, const char* b) { return imports->strcmp(a, b); }
char* strncpy(char* to, const char* from, size_t size) { return imports->strncpy(to, from, size); }
size_t strlen(const char* text) { return imports->strlen(text); }
int service_start(const char* name, int argc, char** argv) { return imports->service_start(name, argc, argv); }

}  // namespace iop

extern "C" __attribute__((visibility("default"))) int iop_module_entry(const iop::iop_imports* table, int argc,
                                                                       char** argv)
{
    // A loader of another make would hand over a table of another shape.
    if (table == nullptr || table->size != sizeof(iop::iop_imports))
        return -1;
    iop::imports = table;
    return iop_module_start(argc, argv);
}
