// The steam_api stand-in.
#include "steam_standin.h"

extern "C" {
bool SteamAPI_Init(void) { return false; }
void SteamAPI_Shutdown(void) {}
bool SteamAPI_IsSteamRunning(void) { return false; }
void SteamAPI_RunCallbacks(void) {}
void SteamAPI_RegisterCallback(SteamCallbackBase*, int) {}
void SteamAPI_UnregisterCallback(SteamCallbackBase*) {}
void SteamAPI_RegisterCallResult(SteamCallbackBase*, SteamAPICall_t) {}
void SteamAPI_UnregisterCallResult(SteamCallbackBase*, SteamAPICall_t) {}
HSteamUser SteamAPI_GetHSteamUser(void) { return 0; }
HSteamPipe SteamAPI_GetHSteamPipe(void) { return 0; }
void* SteamInternal_CreateInterface(const char*) { return nullptr; }
void* SteamInternal_ContextInit(void* init) { return &static_cast<SteamContextInit*>(init)->context; }
bool SteamStandIn_Control(const char*) { return false; }
}
