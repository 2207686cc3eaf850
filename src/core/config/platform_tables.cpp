/*
 * Translates platform ids and screen classes to the names that variant ids are built from, and
 * names back to numbers, and gives the sound and music formats of a platform. The lookups search
 * two constant tables, and input without a match gets a fallback value instead of an error.
 */
#include "core/config/platform_tables.h"

#include <cstring>

namespace {

struct Platform {
    int id;
    const char* name;
    const char* sound_format;
    const char* music_format;
};

// Ids have gaps, 4 and 6 among them, so rows are searched by id and not indexed. The first match
// wins, so ids and names must stay unique.
const Platform kPlatforms[] = {
    {1, "WINDOWS", "OGG_44100", "OGG_44100"},
    {2, "MAC", "OGG_44100", "OGG_44100"},
    {3, "IOS", "WAV_22050", "MP3_44100"},
    {5, "ANDROID", "WAV_22050_MONO", "MP3_44100"},
    {7, "WEBOS", "WAV_22050_MONO", "MP3_22050_STEREO"},
    {8, "QNX", "WAV_22050_MONO", "MP3_22050_STEREO"},
    {9, "PS3", "MP3_44100", "MP3_44100"},
    {10, "PS_VITA", "WAV_22050_MONO", "OGG_44100"},
    {11, "PS4", "MP3_44100", "MP3_44100"},
    {12, "LINUX", "OGG_44100", "OGG_44100"},
    {13, "WINDOWS_RT", "OGG_44100", "OGG_44100"},
    {14, "WINDOWS_PHONE", "WAV_22050_MONO", "MP3_22050_STEREO"},
    {15, "FLASH", "MP3_44100", "MP3_44100"},
    {16, "TIZEN", "WAV_22050_MONO", "MP3_22050_STEREO"},
    {17, "XBOX_ONE", "OGG_44100", "OGG_44100"},
    {18, "APPLE_TV", "WAV_22050", "MP3_44100"},
    {19, "ANDROID_TV", "WAV_22050_MONO", "MP3_44100"},
    {20, "SWITCH", "ADPCM", "ADPCM"},
    {21, "WINDOWS_GAME_CORE", "OGG_44100", "OGG_44100"},
    {22, "XBOX_ONE_GAME_CORE", "OGG_44100", "OGG_44100"},
    {23, "XBOX_SERIES_X", "OGG_44100", "OGG_44100"},
};

// The position is the screen class, so the order must not change.
const char* const kScreenSizes[] = {"SMALL", "MEDIUM", "LARGE"};

const Platform* FindPlatform(int id) {
    for (const Platform& platform : kPlatforms)
        if (platform.id == id) return &platform;
    return nullptr;
}

}  // namespace

const char* BXI_GetPlatformName(int id) {
    const Platform* platform = FindPlatform(id);
    return platform ? platform->name : "UNKNOWN";
}

// 0 stands for "not found", which works because no row uses that id.
int BXI_GetPlatformIdFromName(const char* name) {
    if (!name) return 0;
    for (const Platform& platform : kPlatforms)
        if (std::strcmp(platform.name, name) == 0) return platform.id;
    return 0;
}

// The "not found" value is 3, one past the last class, since 0 already means SMALL.
int BXI_GetScreenSizeIdFromName(const char* name) {
    if (!name) return 3;
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(kScreenSizes[i], name) == 0) return i;
    return 3;
}

// A class outside 0 to 2 reads as SMALL, so an unmatched name does not survive the round trip:
// "HUGE" gives 3, and 3 gives "SMALL".
const char* BXI_GetScreenSizeName(int screen_class) {
    return screen_class >= 0 && screen_class < 3 ? kScreenSizes[screen_class] : kScreenSizes[0];
}

const char* BXI_GetSoundFormatName(int id) {
    const Platform* platform = FindPlatform(id);
    return platform ? platform->sound_format : "UNKNOWN";
}

const char* BXI_GetMusicFormatName(int id) {
    const Platform* platform = FindPlatform(id);
    return platform ? platform->music_format : "UNKNOWN";
}
