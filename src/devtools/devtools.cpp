// Installation of the developer tools into the host's hooks, the host link, and the drawing
// helpers over the graphics sub-table.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/api/api_hooks.h"
#include "core/api/interface_tables.h"
#include "core/engine_state.h"
#include "core/input/input_hooks.h"
#include "core/log/log.h"
#include "devtools/devtools_internal.h"
#include "filesystem/file_api.h"
#include "graphics/fonts/font_manager.h"

namespace {

int NoInputs() { return 0; }
InputImp* NoInput(int) { return nullptr; }
const BX_VideoParameters* CurrentVideo() { return &BXI_GetEngineState().video; }
void NoHack() {}
bool NoFps() { return false; }

constexpr BXDevToolsHostLink kDefaultLink = {NoInputs, NoInput, CurrentVideo, NoHack, NoFps};
// Holds callable members from the start, so a read before BXI_InstallDeveloperTools gets the
// defaults.
BXDevToolsHostLink g_link = kDefaultLink;

// The toggle byte of developer.xml is copied into the console at the start of logging in
// developer mode; outside it the configured key still toggles (keeping the console shut), so
// that the key never reaches the program.
int ToggleByte() {
    if (BXI_GetEngineState().developer_mode) return BXI_GetConsole().toggle_key;
    // Only the low byte of the configured key counts: 0x1C0 gives 0xC0.
    return BXI_GetEngineState().console_toggle_key & 0xFF;
}
bool ConsoleOpen() { return BXI_GetConsole().open; }

// Looked up again by each drawing call and not cached, so a table that is set or replaced later
// takes effect at once. Null while there is no root table or it has no graphics part, so callers
// test the result before they touch a slot.
const BX_GraphicsInterface* G() {
    const BX_Interface* api = BXI_GetInterface();
    return api ? api->graphics : nullptr;
}

}  // namespace

const BXDevToolsHostLink& BXI_GetDevToolsHostLink() { return g_link; }

void BXI_InstallDeveloperTools(const BXDevToolsHostLink* link) {
    // Starting again from the defaults keeps members of an earlier link from surviving a second
    // install. A link that sets only show_fps gets the defaults for the other four members.
    g_link = kDefaultLink;
    if (link) {
        if (link->input_count) g_link.input_count = link->input_count;
        if (link->input) g_link.input = link->input;
        if (link->startup_video) g_link.startup_video = link->startup_video;
        if (link->allow_all_resolutions) g_link.allow_all_resolutions = link->allow_all_resolutions;
        if (link->show_fps) g_link.show_fps = link->show_fps;
    }
    // The zeroed record leaves hooks that are not set below null instead of indeterminate.
    BXApiHooks api = {};
    api.add_console_command = BXI_RegisterConsoleCommand;
    api.call_function = BXI_CallFunction;
    BXI_SetApiHooks(&api);

    BXInputHooks input = {};
    input.console_toggle_byte = ToggleByte;
    input.toggle_console = BXI_ToggleConsole;
    input.is_console_open = ConsoleOpen;
    input.handle_console_event = BXI_HandleConsoleEvent;
    BXI_SetInputHooks(&input);
}

namespace bxdraw {

void Color(float r, float g, float b) {
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_SetColor) t->BX_Graphics_SetColor(&r, &g, &b);
}
void ColorWithAlpha(float r, float g, float b, float a) {
    // This slot takes the four components as one array, in the order red, green, blue, alpha,
    // unlike the three separate pointers of BX_Graphics_SetColor.
    const float rgba[4] = {r, g, b, a};
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_SetColorWithAlpha) t->BX_Graphics_SetColorWithAlpha(rgba);
}
void Alpha(float a) {
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_SetAlpha) t->BX_Graphics_SetAlpha(&a);
}
void BlendMode(int mode) {
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_SetBlendMode) t->BX_Graphics_SetBlendMode(mode);
}
void TextAlignment(int flags) {
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_SetTextAlignment) t->BX_Graphics_SetTextAlignment(flags);
}
void TextWrapWidth(float width) {
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_SetTextWrapWidth) t->BX_Graphics_SetTextWrapWidth(width);
}
void TextTransform(float sx, float sy, float angle) {
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_SetTextTransform) t->BX_Graphics_SetTextTransform(sx, sy, angle);
}
void Rectangle(float x, float y, float width, float height) {
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_DrawRectangle)
        t->BX_Graphics_DrawRectangle(&x, &y, &width, &height);
}
void Line(float x1, float y1, float x2, float y2) {
    if (const BX_GraphicsInterface* t = G(); t && t->BX_Graphics_DrawLine) t->BX_Graphics_DrawLine(&x1, &y1, &x2, &y2);
}
float Text(FontRecord* font, float x, float y, const char* text) {
    const BX_GraphicsInterface* t = G();
    // The null test has to come before the name is read. Answering 0 lets a caller add the width
    // to a position without a special case.
    if (!t || !t->BX_Graphics_DrawText || !font || !font->name) return 0.0f;
    return t->BX_Graphics_DrawText(font, x, y, "%s", text ? text : "");
}
float TextF(FontRecord* font, float x, float y, const char* format, ...) {
    // A longer result is cut to 1023 characters. It then goes to Text as data, so a percent sign
    // that came in through an argument is not read as a format again.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return Text(font, x, y, buffer);
}
float TextWidth(FontRecord* font, const char* text) {
    const BX_GraphicsInterface* t = G();
    if (!t || !t->BX_Graphics_GetTextWidth || !font || !font->name) return 0.0f;
    return t->BX_Graphics_GetTextWidth(font, "%s", text ? text : "");
}
FontRecord* GetFont(const char* name) {
    const BX_GraphicsInterface* t = G();
    return t && t->BX_Graphics_GetFont ? t->BX_Graphics_GetFont(name) : nullptr;
}
FontRecord* DefaultFont() { return BXI_GetFontRecord(0); }
FontRecord* GetFontIfPresent(const char* name) {
    if (!name) return nullptr;
    // The suffix is added to the whole name, extension included: "core/console.mft" is also looked
    // for as "core/console.mft.xml".
    const std::string source = std::string(name) + ".xml";
    if (!BX_FileSystem_FileExists(name) && !BX_FileSystem_FileExists(source.c_str())) return nullptr;
    return GetFont(name);
}

}  // namespace bxdraw
