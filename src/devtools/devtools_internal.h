// Shared inside the developer tools: the host link, the drawing helpers over the engine's
// graphics sub-table, and the operations the parts call of each other.
//
// Rules:
// - All drawing goes through the API root table's graphics sub-table, so that it is batched
//   and clipped like the program's own drawing; a slot the table does not fill draws nothing.
// - Texts drawn are passed as data ("%s"), never as a format.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"
#include "devtools/devtools.h"

struct FontRecord;

const BXDevToolsHostLink& BXI_GetDevToolsHostLink();

// Drawing through the graphics sub-table.
namespace bxdraw {
void Color(float r, float g, float b);
void ColorWithAlpha(float r, float g, float b, float a);
void Alpha(float a);
void BlendMode(int mode);
void TextAlignment(int flags);
void TextWrapWidth(float width);
void TextTransform(float sx, float sy, float angle);
void Rectangle(float x, float y, float width, float height);
void Line(float x1, float y1, float x2, float y2);
// Draws the text at (x, y); answers the drawn width (0 without text drawing, and with a null or
// free font record, which has nothing to draw with).
float Text(FontRecord* font, float x, float y, const char* text);
float TextF(FontRecord* font, float x, float y, const char* format, ...) BX_PRINTF_LIKE(4, 5);
float TextWidth(FontRecord* font, const char* text);
FontRecord* GetFont(const char* name);
// The font when its file or its source ("<name>.xml") exists, else null: a developer font that
// a game does not ship is not worth the loader's error popups, since the default font stands in.
FontRecord* GetFontIfPresent(const char* name);
// The first record of the font table.
FontRecord* DefaultFont();
}  // namespace bxdraw

// Platform calls.
const char* BXI_CallFunction(const char* command, const char* argument);
const char* BXI_GameCenterPlatformCall(const char* command, const char* argument);
const char* BXI_CustomDialogPlatformCall(const char* command, const char* argument);
const char* BXI_CallExtensionFunction(const char* command, const char* argument);

// The achievements and leaderboards implementations as the GameCenter handler sees them:
// each answers -1 when no implementation exists, else whether it is available (0 or 1). By
// default (and after a null) they read the implementations the extension host resolved.
struct BXGameCenterServices {
    int (*achievements)();
    int (*leaderboards)();
};
void BXI_SetGameCenterServices(const BXGameCenterServices* services);

// Resource tools (resource_tools.cpp).
void BXI_ReloadChangedResources();
void BXI_RefreshMemUsageEstimates();
void BXI_ListResourceUsage();

// Overlay zoom: "%g" text of the zoom; false (with a warning) when the value is refused.
bool BXI_SetOverlayZoom(const char* argument);

// Console (console.cpp, console_draw.cpp).
void BXI_ToggleConsole();
int BXI_HandleConsoleEvent(const BX_Event* event);
void BXI_DrawConsole();
// The per-frame animation (open amount, caret blink) before the drawing.
void BXI_AdvanceConsole(float seconds);
void BXI_SetConsoleInputLine(const char* text);
const char* BXI_FindConsoleCompletion(const char* text);
void BXI_UpdateConsoleSuggestion(const char* line);
void BXI_RegisterConsoleCommand(const char* text, const char* description);
bool BXI_ContainsTextIgnoreCase(const char* text, const char* part);
// The console's own state for the drawing and the tests.
struct BXConsoleView {
    float open_amount;
    float blink;
    bool ctrl_held;
    const char* suggestion;  // null when nothing is suggested
    int history_count;
    int command_count;
};
BXConsoleView BXI_GetConsoleView();
// Sets the animation directly (tests, and the overlays step).
void BXI_SetConsoleOpenAmount(float amount);
// Forgets history, commands, suggestion and the font (tests; process exit frees them too).
void BXI_ResetConsole();

// Overlays (overlays.cpp); the state for the tests.
struct BXOverlayView {
    float fps;
    int frame_time_index;
    bool memory_graph_exists;
    int memory_values;
    int64_t memory_scale;
    int time_delta_count;
    double sweep;
};
BXOverlayView BXI_GetOverlayView();
void BXI_ResetOverlays();
