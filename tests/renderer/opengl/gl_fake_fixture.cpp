/*
 * Serves fake_opengl_version under the opengl_version key and null for other keys.
 */
#include "gl_fake_fixture.h"

#include <cstring>

const char* fake_opengl_version = nullptr;

const char* ReadFakeParameter(const char* key) {
    return key && std::strcmp(key, "opengl_version") == 0 ? fake_opengl_version : nullptr;
}
