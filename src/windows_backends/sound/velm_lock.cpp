/*
 * Wraps one recursive mutex, so its holder may lock again.
 */
#include "windows_backends/sound/velm_lock.h"

#include <mutex>

namespace {

std::recursive_mutex g_lock;

}  // namespace

void VELM_Lock() { g_lock.lock(); }
void VELM_Unlock() { g_lock.unlock(); }
