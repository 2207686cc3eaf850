// Builds without DirectSound (the native test build): there is no sound output, so the mixer
// does not start and the engine runs on the null sound implementation.
#include "windows_backends/sound/velm_output.h"

VelmOutput* VELM_OpenPlatformOutput(const char** failed_call, int32_t* code) {
    if (failed_call) *failed_call = nullptr;
    if (code) *code = 0;
    return nullptr;
}
