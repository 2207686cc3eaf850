// What the HTTP client needs of the host: the identity texts of its User-Agent line and the
// shutdown signal that ends every request, the client's own and the transport's waits alike.
// The core installs them at start-up; until then (and for any null member) the identity texts
// are empty and shutdown is never signalled. Any thread may read them while they are set.
#pragma once

struct BXHttpHostHooks {
    const char* (*program_id)();
    const char* (*program_version)();
    const char* (*platform_name)();
    bool (*is_shutdown_signalled)();
};
void BXI_SetHttpHostHooks(const BXHttpHostHooks* hooks);
BXHttpHostHooks BXI_GetHttpHostHooks();
bool BXI_IsHttpShutdownSignalled();
