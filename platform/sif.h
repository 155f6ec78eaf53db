// The SIF (the link between the EE and the IOP) in the stand-in: remote
// procedure calls to IOP servers and DMA into IOP memory.  Calls complete
// before they return; a transfer is done when SifSetDma returns.
#pragma once

#include <cstdint>
#include <vector>

// ---- RPC ----------------------------------------------------------------------

// An IOP server's function: gets the function number and the request (already
// copied into the server's buffer) and returns where its reply lies.
using sif_rpc_function = void* (*)(int function, void* buffer, int size);

struct sif_rpc_server;

// The client record: server stays null until the server id is registered.
struct sif_rpc_client {
    uint32_t server_id = 0;
    sif_rpc_server* server = nullptr;
};

inline constexpr int sif_error = -1;

// EE side.
int SifInitRpc(int mode);
// True after SifInitRpc.
bool sif_rpc_initialised();
// 0 when the call went through (client->server is then set if the server
// exists); negative before SifInitRpc or without a client.  A bind takes a
// little console time (vertical blanks may come).
int SifBindRpc(sif_rpc_client* client, uint32_t server_id, int mode);
// Blocking call: send_size bytes of send go to the server, receive_size bytes
// of its reply come back into receive (the two may be the same buffer).
// Negative, with nothing sent, for an unbound client or sizes the server's
// buffer cannot hold.
int SifCallRpc(sif_rpc_client* client, int function, int mode, void* send, int send_size, void* receive,
               int receive_size, void (*end_function)(void*), void* end_parameter);

// One call that reached a server, as the client made it.
struct sif_rpc_call {
    uint32_t server_id;
    int function;
    int mode;          // 0 waits for the reply, 1 returns at once
    int send_size;
    int receive_size;
    bool operator==(const sif_rpc_call&) const = default;
};
// When set, every call that reaches a server is appended (for tests).
void sif_trace_calls(std::vector<sif_rpc_call>* trace);
// Host side: every bind to this server id fails (0: none), as it would with
// the SIF's command channel down; for tests of how the program reports it.
void sif_host_fail_binds(uint32_t server_id);
// Host side: binds to this server id (0: none) find no server, as with a
// module whose server never comes up; they succeed and the client keeps
// waiting.  Withholding another id, or 0, lets the server be found again.
void sif_host_withhold_server(uint32_t server_id);

// IOP side: registers a server with its buffer; a later registration of the
// same id replaces it.  Negative for a null function or buffer.
int sif_register_server(uint32_t server_id, sif_rpc_function function, void* buffer, int buffer_size);
void sif_remove_server(uint32_t server_id);
// Removes every server (a reboot of the IOP).
void sif_remove_all_servers();

// ---- DMA ----------------------------------------------------------------------

struct sif_dma_transfer {
    const void* source;      // EE memory
    uint32_t destination;    // IOP address
    int32_t size;            // bytes
    int32_t attributes;
};

// Queues count transfers and returns their id, or 0 when any of them is
// refused (a size below 1 or a destination outside an allocated IOP block):
// then nothing is written.
uint32_t SifSetDma(const sif_dma_transfer* transfers, int count);
// Non-negative while the transfers of id are under way, negative once done.
int SifDmaStat(uint32_t id);
