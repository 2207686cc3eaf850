/*
 * Holds the host's callbacks in four separate atomics, so readers on other threads need no lock;
 * each pointer is stored and loaded on its own, not as one set.
 */
#include "filesystem/http_host_hooks.h"

#include <atomic>

namespace {

std::atomic<const char* (*)()> g_program_id{nullptr};
std::atomic<const char* (*)()> g_program_version{nullptr};
std::atomic<const char* (*)()> g_platform_name{nullptr};
std::atomic<bool (*)()> g_is_shutdown_signalled{nullptr};

}  // namespace

void BXI_SetHttpHostHooks(const BXHttpHostHooks* hooks) {
    g_program_id.store(hooks ? hooks->program_id : nullptr);
    g_program_version.store(hooks ? hooks->program_version : nullptr);
    g_platform_name.store(hooks ? hooks->platform_name : nullptr);
    g_is_shutdown_signalled.store(hooks ? hooks->is_shutdown_signalled : nullptr);
}

BXHttpHostHooks BXI_GetHttpHostHooks() {
    return {g_program_id.load(), g_program_version.load(), g_platform_name.load(), g_is_shutdown_signalled.load()};
}

bool BXI_IsHttpShutdownSignalled() {
    // Loading once means the pointer tested is the pointer called, even if the hooks are cleared
    // in between.
    bool (*f)() = g_is_shutdown_signalled.load();
    return f && f();
}
