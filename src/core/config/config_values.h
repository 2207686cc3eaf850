// Helpers shared by the readers of the configuration's nodes.
#pragma once

#include <cstddef>

#include "base/util/strings.h"
#include "braxo/braxo.h"

struct BraxoState;
class DMNode;
class DMDatabase;

namespace bx_config {

constexpr const char* kProgXml = "res://prog.xml";
constexpr const char* kDeveloperXml = "res://developer.xml";

// '1' or 't' as the first character.
bool ReadBool(const char* value);
// Copies at most size - 1 characters and the NUL.
void CopyField(char* field, size_t size, const char* value);
// "W" "x" "H"; a missing part reads as 0.
void ReadSize(const char* text, int32_t& width, int32_t& height);
// Appends words to a feature list with ",", or makes them the list when it is empty.
void AppendFeatures(char*& list, const char* words);
// The locale of the engine state and the record's video parameters.
void SetLocale(BraxoState& state, BX_ProgramInterface& record, const char* locale);
// Registers every ","-separated entry as the image manifest "res://<entry>".
void RegisterManifests(const char* list);
// Turns popups off once NO_POPUPS is in a feature list.
void UpdatePopupSwitch(BraxoState& state);
// Keeps a warning about a replaced value for BXI_ReportConfigurationWarnings.
void Warn(const char* format, ...) BX_PRINTF_LIKE(1, 2);

// Steps 7 to 9: validates VARIANTS (developer mode), finds the variant and reads its keys.
// False when no variant matched (the process has been ended).
bool ReadVariant(const DMDatabase& prog, const char* preferred_id, const char* platform_name,
                 const DMNode* developer, BraxoState& state, BX_ProgramInterface& record);

}  // namespace bx_config
