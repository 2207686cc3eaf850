// Packages: folders (or PAK archives) below res:// that extend or override the game's
// resources, turned into search paths.
//
// Rules:
// - A package list is a ","-separated text; only its first 32 entries are read, and reading
//   stops at the first entry that is missing or does not fit 511 characters.
// - An entry "@condition:package" counts only while its condition holds (see
//   BXI_IsPackageConditionMet); an entry beginning with '@' without ':' is skipped, and so is
//   a package name of fewer than two characters.
// - A package's search path is "res://" followed by its name.
#pragma once

// Adds each entry's search path at the front (first) or at the back of the search paths.
void BXI_AddPackages(const char* list, bool first);
// Adds one package; a name holding ".pak" is reported and added without it.
void BXI_AddPackageSearchPath(const char* package, bool first);
// Removes every gfx package's search path, then adds the one whose number (the integer after
// the name's last '-' or '_') is nearest to the display height, if it is strictly nearer than
// the reference height.
void BXI_AddGfxPackage();
// Removes the search paths of a list's packages, conditions ignored; stops at the first empty
// entry.
void BXI_RemovePackageSearchPaths(const char* list);

// A condition (at most 63 characters are read), true when one of these holds:
// - "res" with "==", "=", nothing, ">=" or "<=" (a lone ">" or "<" is reported and read as
//   ">=" or "<=") and a size "WxH" against the display size; "*" accepts any value of its
//   dimension, a missing number is 0;
// - "resolution" (an '=' after it is skipped) and a size equal to the display size in either
//   orientation;
// - "feature=" and a feature that is set;
// - anything beginning with "open".
// The display size is the current program record's video width and height.
bool BXI_IsPackageConditionMet(const char* condition);
