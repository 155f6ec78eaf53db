/*
 * Carries SIF RPC within the process. Servers are kept in a list by id, and SifBindRpc points a
 * client at one. SifCallRpc copies the request into the server's buffer, runs its function at
 * once, copies the reply back and runs the end function, all before returning. SifSetDma copies
 * straight into IOP memory. SifInitRpc must come before binds and calls; host hooks make binds to
 * one id fail, hide one server from binds, or trace calls.
 */
#include "platform/sif.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ee_kernel.h"
#include "platform/iop_memory.h"
#include "platform/trace.h"

struct sif_rpc_server {
    uint32_t id;
    sif_rpc_function function;
    void* buffer;
    int buffer_size;
};

namespace {

struct sif_state_t {
    bool rpc_initialised = false;
    // Held through unique_ptr, so a server keeps its address while the list grows; clients keep a
    // raw pointer to it.
    std::vector<std::unique_ptr<sif_rpc_server>> servers;
    // Never 0, which SifSetDma returns for a refused transfer.
    uint32_t next_dma_id = 1;
    std::vector<sif_rpc_call>* trace = nullptr;
    uint32_t failing_binds = 0;  // server id whose binds fail (0: none)
    uint32_t withheld = 0;       // server id that binds do not find (0: none)
};
sif_state_t sif_state;

sif_rpc_server* find_server(uint32_t id)
{
    for (auto& s : sif_state.servers)
        if (s->id == id)
            return s.get();
    return nullptr;
}

}  // namespace

// A bind is one command to the IOP and its answer: it takes console time.
constexpr uint64_t bind_ns = 20'000;

int SifInitRpc(int mode)
{
    platform_trace("SifInitRpc", mode);
    sif_state.rpc_initialised = true;
    return 0;
}

bool sif_rpc_initialised() { return sif_state.rpc_initialised; }

void sif_trace_calls(std::vector<sif_rpc_call>* trace) { sif_state.trace = trace; }

void sif_host_fail_binds(uint32_t server_id) { sif_state.failing_binds = server_id; }

void sif_host_withhold_server(uint32_t server_id) { sif_state.withheld = server_id; }

int SifBindRpc(sif_rpc_client* client, uint32_t server_id, int mode)
{
    platform_trace("SifBindRpc", server_id, mode);
    // The bind's console time passes even when the bind fails.
    ee_advance_time(bind_ns);
    if (!sif_state.rpc_initialised || client == nullptr ||
        (sif_state.failing_binds != 0 && server_id == sif_state.failing_binds))
        return sif_error;
    client->server_id = server_id;
    const bool withheld = sif_state.withheld != 0 && server_id == sif_state.withheld;
    // An unknown or withheld id still binds and returns 0, but with no server, so every call
    // through the client fails.
    client->server = withheld ? nullptr : find_server(server_id);
    return 0;
}

int SifCallRpc(sif_rpc_client* client, int function, int mode, void* send, int send_size, void* receive,
               int receive_size, void (*end_function)(void*), void* end_parameter)
{
    if (!sif_state.rpc_initialised || client == nullptr || client->server == nullptr)
        return sif_error;
    // A server removed since the bind is no longer reachable through the client.
    sif_rpc_server* server = find_server(client->server_id);
    // Re-registering an id reuses the same entry, so the client stays valid; removing it and
    // registering again makes a new entry, and the client must bind again.
    if (server != client->server)
        return sif_error;
    // Both sizes are bounded by the server's buffer; refused calls are not traced.
    if (send_size < 0 || receive_size < 0 || send_size > server->buffer_size || receive_size > server->buffer_size ||
        (send_size > 0 && send == nullptr) || (receive_size > 0 && receive == nullptr)) {
        std::fprintf(stderr, "SIF: call %d to server 0x%08X refused (sizes %d / %d)\n", function, server->id,
                     send_size, receive_size);
        return sif_error;
    }
    if (sif_state.trace != nullptr)
        sif_state.trace->push_back({server->id, function, mode, send_size, receive_size});
    platform_trace("SifCallRpc", server->id, function);
    // memmove, since the caller may pass the server's own buffer as send.
    if (send_size > 0)
        std::memmove(server->buffer, send, static_cast<size_t>(send_size));
    // The server sees send_size as its request size; a null reply copies nothing back.
    const void* reply = server->function(function, server->buffer, send_size);
    if (receive_size > 0 && reply != nullptr)
        std::memmove(receive, reply, static_cast<size_t>(receive_size));
    if (end_function != nullptr)
        end_function(end_parameter);
    return 0;
}

int sif_register_server(uint32_t server_id, sif_rpc_function function, void* buffer, int buffer_size)
{
    if (function == nullptr || buffer == nullptr || buffer_size < 0)
        return sif_error;
    sif_rpc_server* s = find_server(server_id);
    if (s == nullptr) {
        // A new id gets a new entry; a known id's entry is overwritten in place.
        s = sif_state.servers.emplace_back(std::make_unique<sif_rpc_server>()).get();
    }
    *s = {server_id, function, buffer, buffer_size};
    return 0;
}

void sif_remove_server(uint32_t server_id)
{
    auto& v = sif_state.servers;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if ((*it)->id == server_id) {
            v.erase(it);
            return;
        }
    }
}

void sif_remove_all_servers() { sif_state.servers.clear(); }

uint32_t SifSetDma(const sif_dma_transfer* transfers, int count)
{
    // Every transfer is checked before any is copied, so a refusal copies nothing.
    if (transfers == nullptr || count < 1)
        return 0;
    for (int i = 0; i < count; ++i) {
        const auto& t = transfers[i];
        if (t.source == nullptr || t.size < 1 ||
            iop_block_pointer(t.destination, static_cast<uint32_t>(t.size)) == nullptr) {
            std::fprintf(stderr, "SIF: DMA of %d bytes to IOP 0x%08X refused\n", t.size, t.destination);
            return 0;
        }
    }
    for (int i = 0; i < count; ++i) {
        const auto& t = transfers[i];
        std::memcpy(iop_block_pointer(t.destination, static_cast<uint32_t>(t.size)), t.source,
                    static_cast<size_t>(t.size));
    }
    uint32_t id = sif_state.next_dma_id++;
    if (sif_state.next_dma_id == 0)
        sif_state.next_dma_id = 1;
    return id;
}

// Each transfer finished inside SifSetDma, so every id reports -1.
int SifDmaStat(uint32_t) { return -1; }
