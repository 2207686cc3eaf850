// The platform tables: platform ids and names, screen classes, and the default sound-effect
// and music formats of each platform. Names compare case-sensitively.
#pragma once

// The platform's name; "UNKNOWN" for an id without one.
const char* BXI_GetPlatformName(int id);
// The id whose name equals the text; 0 for null or an unknown name.
int BXI_GetPlatformIdFromName(const char* name);
// "SMALL" 0, "MEDIUM" 1, "LARGE" 2; 3 for anything else and for null.
int BXI_GetScreenSizeIdFromName(const char* name);
// "SMALL", "MEDIUM" or "LARGE"; "SMALL" for any other class.
const char* BXI_GetScreenSizeName(int screen_class);
// Default formats per platform id; "UNKNOWN" for ids without a platform.
const char* BXI_GetSoundFormatName(int id);
const char* BXI_GetMusicFormatName(int id);
