/*
 * Swaps entries of the engine's graphics table for functions that write to memory, so a test can
 * ask afterwards what was drawn. Setters change one shared settings record, and each drawing
 * function stamps a copy of it on the call it appends to a shared list, which the query methods
 * then search. The fixture builds engine state, fills the interface tables and only then installs
 * the recorder, because installing saves whatever the table holds at that moment. Events take the
 * opposite path: the fixture dispatches them, and the program callback lists those that get
 * through.
 */
#include "devtools_test_env.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_api.h"
#include "core/api/api_hooks.h"
#include "core/api/interface_tables.h"
#include "core/input/events.h"
#include "core/input/events_internal.h"
#include "core/input/input_hooks.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/graphics_interface.h"

namespace devtools_test {

namespace {

// The defaults mean white, opaque, unscaled and without a wrap width; Clear returns to them.
struct Settings {
    float r = 1, g = 1, b = 1, a = 1, scale = 1, wrap = 0;
};
Settings g_settings;
std::vector<Drawn> g_calls;
// One copy of the whole table, overwritten by each Install, so Install and Restore must be paired:
// a second Install in a row would save the recorders themselves.
BX_GraphicsInterface g_saved;

// Copies the settings by value, so a colour set after a call does not alter the record of that
// call.
Drawn Make(const char* kind) {
    Drawn d;
    d.kind = kind;
    d.r = g_settings.r;
    d.g = g_settings.g;
    d.b = g_settings.b;
    d.a = g_settings.a;
    d.scale = g_settings.scale;
    d.wrap = g_settings.wrap;
    return d;
}

// Cuts the result at 8191 characters, leaving one byte for the terminator. It consumes the
// argument list, so callers start a fresh one for each call and end it themselves.
std::string Format(const char* format, va_list args) {
    char buffer[8192];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

// Leaves alpha as it was, so an earlier SetAlpha still applies to what is drawn next.
void BX_CALL SetColor(const float* r, const float* g, const float* b) {
    g_settings.r = *r;
    g_settings.g = *g;
    g_settings.b = *b;
}
void BX_CALL SetColorWithAlpha(const float* rgba) {
    g_settings.r = rgba[0];
    g_settings.g = rgba[1];
    g_settings.b = rgba[2];
    g_settings.a = rgba[3];
}
void BX_CALL SetAlpha(const float* a) { g_settings.a = *a; }
void BX_CALL SetBlendMode(int) {}
void BX_CALL SetTextAlignment(int) {}
void BX_CALL SetTextWrapWidth(float width) { g_settings.wrap = width; }
// Keeps the first argument alone; a test cannot see the other two.
void BX_CALL SetTextTransform(float sx, float, float) { g_settings.scale = sx; }
void BX_CALL DrawRectangle(const float* x, const float* y, const float* w, const float* h) {
    Drawn d = Make("rect");
    d.x = *x;
    d.y = *y;
    d.w = *w;
    d.h = *h;
    g_calls.push_back(d);
}
void BX_CALL DrawLine(const float* x1, const float* y1, const float* x2, const float* y2) {
    Drawn d = Make("line");
    d.x = *x1;
    d.y = *y1;
    d.w = *x2;
    d.h = *y2;
    g_calls.push_back(d);
}
// The returned width counts bytes of the formatted text and ignores scale and wrap: "50" gives 2 *
// 8 = 16.
float BX_CALL DrawText(FontRecord* font, float x, float y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Drawn d = Make("text");
    d.text = Format(format, args);
    va_end(args);
    d.x = x;
    d.y = y;
    d.font = font;
    g_calls.push_back(d);
    return 8.0f * static_cast<float>(d.text.size());
}
// Uses the same measure as DrawText, so a box sized from this matches the text drawn in it.
// Measuring adds nothing to the call list.
float BX_CALL GetTextWidth(FontRecord*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = Format(format, args);
    va_end(args);
    return 8.0f * static_cast<float>(text.size());
}
// Gives the same answer whatever the name; the name is only noted, a null one as an empty string.
FontRecord* BX_CALL GetFont(const char* name) {
    RecordingGraphics::font_requests.emplace_back(name ? name : "");
    return RecordingGraphics::font_answer;
}
bool BX_CALL RefreshFont(FontRecord* font) {
    RecordingGraphics::refreshed_fonts.emplace_back(font && font->name ? font->name : "");
    return true;
}
// The colour comes from the arguments, but alpha stays the one in force, which lets a test check
// what was set before the clear.
void BX_CALL ClearScreen(float r, float g, float b) {
    Drawn d = Make("clear");
    d.r = r;
    d.g = g;
    d.b = b;
    g_calls.push_back(d);
}
void BX_CALL SetBitmapCacheMode(BitmapRecord* bitmap, int mode) {
    RecordingGraphics::cache_modes.emplace_back(bitmap && bitmap->name ? bitmap->name : "", mode);
}

}  // namespace

FontRecord* RecordingGraphics::font_answer = nullptr;
std::vector<std::string> RecordingGraphics::font_requests;
std::vector<std::string> RecordingGraphics::refreshed_fonts;
std::vector<std::pair<std::string, int>> RecordingGraphics::cache_modes;

// Entries not assigned here keep the engine's functions. The closing Clear leaves font_answer and
// font_requests alone, so the fixture sets those itself.
void RecordingGraphics::Install() {
    BX_GraphicsInterface* t = BXI_GetInterface()->graphics;
    g_saved = *t;
    t->BX_Graphics_SetColor = SetColor;
    t->BX_Graphics_SetColorWithAlpha = SetColorWithAlpha;
    t->BX_Graphics_SetAlpha = SetAlpha;
    t->BX_Graphics_SetBlendMode = SetBlendMode;
    t->BX_Graphics_SetTextAlignment = SetTextAlignment;
    t->BX_Graphics_SetTextWrapWidth = SetTextWrapWidth;
    t->BX_Graphics_SetTextTransform = SetTextTransform;
    t->BX_Graphics_DrawRectangle = DrawRectangle;
    t->BX_Graphics_DrawLine = DrawLine;
    t->BX_Graphics_DrawText = DrawText;
    t->BX_Graphics_GetTextWidth = GetTextWidth;
    t->BX_Graphics_GetFont = GetFont;
    t->BX_Graphics_RefreshFont = RefreshFont;
    t->BX_Graphics_SetBitmapCacheMode = SetBitmapCacheMode;
    t->BX_Graphics_ClearScreen = ClearScreen;
    Clear();
}

void RecordingGraphics::Restore() { *BXI_GetInterface()->graphics = g_saved; }

// Refers to the live list, which the next Clear empties; Of and Texts return copies that survive
// it.
std::vector<Drawn>& RecordingGraphics::Calls() { return g_calls; }

std::vector<Drawn> RecordingGraphics::Of(const std::string& kind) {
    std::vector<Drawn> out;
    for (const Drawn& d : g_calls)
        if (d.kind == kind) out.push_back(d);
    return out;
}

std::vector<std::string> RecordingGraphics::Texts() {
    std::vector<std::string> out;
    for (const Drawn& d : g_calls)
        if (d.kind == "text") out.push_back(d.text);
    return out;
}

// The fragment must lie within one drawn text; two neighbouring texts are not joined.
bool RecordingGraphics::DrewText(const std::string& fragment) {
    for (const Drawn& d : g_calls)
        if (d.kind == "text" && d.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Also resets the settings, so colours left over from one frame do not show up in the records of
// the next.
void RecordingGraphics::Clear() {
    g_calls.clear();
    g_settings = Settings{};
    refreshed_fonts.clear();
    cache_modes.clear();
}

std::vector<int> heard_events;
std::vector<std::string> heard_commands;
std::vector<std::string> heard_dialog_texts;
std::string clipboard_text;
std::vector<std::string> windows_calls;

namespace {

// Every event is listed before its payload is looked at, since the senders below detect delivery
// by the growth of heard_events. Null texts are stored as empty strings, keeping one entry for
// each event.
int BX_CALL ProgramEvent(BX_Event event) {
    heard_events.push_back(event.type);
    if (event.type == BX_EVENT_CONSOLE_COMMAND)
        heard_commands.emplace_back(event.payload.console_command.line ? event.payload.console_command.line : "");
    if (event.type == BX_EVENT_CUSTOM_DIALOG_SENT)
        heard_dialog_texts.emplace_back(event.payload.custom_dialog_sent.text ? event.payload.custom_dialog_sent.text : "");
    return 0;
}

// The pointer returned for the clipboard belongs to clipboard_text and holds only until that
// string changes. Setting a null text leaves the clipboard as it was, and other commands answer
// null.
const char* WindowsCall(const char* command, const char* argument) {
    windows_calls.emplace_back(command);
    if (std::strcmp(command, "Clipboard_GetText") == 0) return clipboard_text.c_str();
    if (std::strcmp(command, "Clipboard_SetText") == 0 && argument) clipboard_text = argument;
    return nullptr;
}

}  // namespace

void DevToolsTest::SetUp() {
    EngineFilesTest::SetUp();
    BraxoState& state = State();
    state.developer_mode = true;
    state.min_log_level = BX_LOG_INFO;
    state.logging = false;
    state.console_enabled = true;
    state.video.width = 1280;
    state.video.height = 720;
    state.host_program.video.width = 1280;
    state.host_program.video.height = 720;
    state.host_program.video.developer_mode = 1;
    std::strcpy(state.host_program.id, "game");
    std::strcpy(state.host_program.title, "Game");
    state.host_program.event = ProgramEvent;
    state.program = &state.host_program;
    state.core_initialized = true;
    BXI_RegisterGraphicsInterfaces();
    BXI_RegisterAudioInterface();
    BXI_FillInterfaceTables(BXI_GetInterface());
    state.api = BXI_GetInterface();
    ASSERT_TRUE(BXI_StartLogging());
    BXI_InstallDeveloperTools(nullptr);
    BXI_SetWindowsPlatformCallHandler(WindowsCall);
    RecordingGraphics::Install();
    // The field is a plain char pointer, hence the cast; the literal behind it must not be written
    // to or freed.
    console_font_.name = const_cast<char*>("core/console.mft");
    console_font_.height = 16;
    console_font_.line_height = 20;
    RecordingGraphics::font_answer = &console_font_;
    RecordingGraphics::font_requests.clear();
    // The game ships the console font; plain names are found below res://.
    Put(SCHEME_RES, "core/console.mft", "font");
    BX_FileSystem_AddSearchPath("res://", false);
    // Emptied at the end, so that whatever the set-up itself caused is not counted by a test.
    heard_events.clear();
    heard_commands.clear();
    heard_dialog_texts.clear();
    clipboard_text.clear();
    windows_calls.clear();
    reports.Clear();
}

void DevToolsTest::TearDown() {
    RecordingGraphics::Restore();
    // This static would otherwise still point at console_font_, a member that dies with the
    // fixture object.
    RecordingGraphics::font_answer = nullptr;
    BXI_ResetConsole();
    BXI_ResetOverlays();
    BXI_SetWindowsPlatformCallHandler(nullptr);
    BXI_SetGameCenterServices(nullptr);
    BXI_SetApiHooks(nullptr);
    BXI_SetInputHooks(nullptr);
    BXI_ForgetConsoleToggle();
    State().program = nullptr;
    EngineFilesTest::TearDown();
}

void DevToolsTest::Log(int level, const std::string& text) { BXI_WriteLog(static_cast<int16_t>(level), text.c_str()); }

std::vector<std::string> DevToolsTest::StoredTexts() {
    std::vector<std::string> texts;
    const BXConsole& console = BXI_GetConsole();
    for (int i = 0; i < console.store.Count(); ++i) texts.emplace_back(console.store[i].text);
    return texts;
}

// The result tells whether the program heard anything during the dispatch, not whether it was this
// very event.
int DevToolsTest::Character(int c) {
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_CHARACTER);
    event.payload.character.character = static_cast<uint32_t>(c);
    const size_t before = heard_events.size();
    BXI_DispatchEvent(&event);
    return heard_events.size() > before ? 1 : 0;
}

int DevToolsTest::KeyDown(int code) {
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_KEY_DOWN);
    event.payload.key.code = code;
    const size_t before = heard_events.size();
    BXI_DispatchEvent(&event);
    return heard_events.size() > before ? 1 : 0;
}

int DevToolsTest::KeyUp(int code) {
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_KEY_UP);
    event.payload.key.code = code;
    const size_t before = heard_events.size();
    BXI_DispatchEvent(&event);
    return heard_events.size() > before ? 1 : 0;
}

// Sends one event for each byte. The cast keeps bytes above 127 positive: 0xE9 arrives as 233,
// where a signed char would give -23 and then a huge unsigned value.
void DevToolsTest::Type(const std::string& text) {
    for (char c : text) Character(static_cast<unsigned char>(c));
}

// Toggles only a closed console, so a second call does not shut it. Setting the amount to 1 skips
// the gradual opening, and no frames need to pass first.
void DevToolsTest::OpenConsole() {
    if (!BXI_GetConsole().open) BXI_ToggleConsole();
    BXI_SetConsoleOpenAmount(1.0f);
}

}  // namespace devtools_test
