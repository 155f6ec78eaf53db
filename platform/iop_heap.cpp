/*
 * Puts the IOP allocator behind SIF RPC: SifInitIopHeap records whether RPC is up, and allocation
 * and freeing need both that record and RPC still being up.
 */
#include "platform/iop_heap.h"

#include "platform/iop_memory.h"
#include "platform/sif.h"

namespace {

struct iop_heap_state_t {
    bool ready = false;
};
iop_heap_state_t iop_heap;

}  // namespace

int SifInitIopHeap()
{
    iop_heap.ready = sif_rpc_initialised();
    return iop_heap.ready ? 0 : -1;
}

uint32_t SifAllocIopHeap(int size)
{
    if (!iop_heap.ready || !sif_rpc_initialised() || size < 1)
        return 0;
    return iop_alloc(static_cast<uint32_t>(size));
}

int SifFreeIopHeap(uint32_t address)
{
    if (!iop_heap.ready || !sif_rpc_initialised())
        return -1;
    return iop_free(address);
}
