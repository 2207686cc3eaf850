// Binding, bringing up and taking down the renderer.
//
// Rules:
// - Not bound -> bound (BXI_LoadRendererImplementation) -> ready (BXI_InitializeRenderer) ->
//   bound (BXI_ShutdownRenderer) -> ready ... The object is deleted only by the engine's
//   shutdown, after BXI_ShutdownRenderer. The graphics calls reach the device only while ready.
// - The program build hands over its renderer export (BRAXO_RendImp_GetInterface) with
//   BXI_SetRendererFactory before start-up; tests hand over a recording renderer.
// - Everything on the GPU (bitmap and font textures, fallback glyphs, shader programs, the
//   program's vertex and index buffers, the batch renderer's buffers and built-in shaders) is
//   recreated by initialisation and freed by shutdown, so the program's handles survive a
//   restart. The managers above this folder do their part through the resource hooks they
//   install; a hook that is not installed has nothing to recreate or free.
// - All three operations run on the main thread between frames.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"
#include "base/threading/mutex.h"
#include "base/util/strings.h"
#include "graphics/core/renderer_implementation.h"

struct RendererState {
    RendererImplementation* renderer = nullptr;
    RendererImplementation* renderer_copy = nullptr;  // cleared when the engine deletes it
    bool ready = false;
    int failure_count = 0;        // consecutive failed attempts, kept across calls
    int pixel_order = 0;          // answers of the renderer after initialisation
    int vertex_color_order = 1;
    int requested_width = 0;      // the display asked for (resolution choice, re-initialisation)
    int requested_height = 0;
    bool requested_windowed = true;
    // Where the requested size came from, for the error when it cannot be used; null while
    // nothing was requested.
    const char* requested_by = nullptr;
    BXMutex* translator_mutex = nullptr;  // "ShaderTranslator"
};

RendererState& BXI_GetRendererState();
RendererImplementation* BXI_GetRenderer();
bool BXI_IsRendererReady();

using BXRendererFactory = RendererImplementation* (*)();
void BXI_SetRendererFactory(BXRendererFactory factory);
BXRendererFactory BXI_GetRendererFactory();

// The resource work of initialisation and shutdown, in the order they run.
struct BXRendererResourceHooks {
    bool (*initialize_shader_translation)();  // false fails the initialisation
    void (*recreate_bitmaps)();
    void (*recreate_font_atlases)();
    void (*reload_xml_shaders)();
    void (*upload_fallback_glyphs)();
    void (*initialize_batch_renderer)();
    void (*free_bitmap_gpu_data)();
    void (*free_font_atlases)();
    void (*free_shader_programs)();
    void (*free_fallback_glyphs)();
    void (*free_batch_renderer)();
};
// Installs the non-null hooks (copied); null restores the defaults (nothing to do; shader
// translation set-up succeeds).
void BXI_SetRendererResourceHooks(const BXRendererResourceHooks* hooks);
const BXRendererResourceHooks& BXI_GetRendererResourceHooks();

// The shader-tool step of a build that compiles shaders at run time, in place of the
// translation hook: called under the "ShaderTranslator" lock with the renderer's targets and
// profile, the debug output folder (null unless developer mode and developer.xml's
// "debug_shaders" ask for shader files) and developer mode. False pops up "Failed to initialize
// the shader translator." and fails the initialisation. Null restores the translation hook.
using BXShaderToolSetup = bool (*)(uint32_t targetMask, uint32_t levelMask, const BXString& outputPath,
                                   bool developerMode);
void BXI_SetShaderToolSetup(BXShaderToolSetup setup);
BXShaderToolSetup BXI_GetShaderToolSetup();
// For developer mode: when developer.xml's DEVELOPER "debug_shaders" starts with '1' or 't',
// creates "user://shaders" and makes it the path where translated texts go; else leaves the
// path as it is. The shader-tool step and the shader manager's translation set-up both ask.
void BXI_ChooseShaderDebugFolder(BXString& path);

// The display the next initialisation brings up, and where its size came from (a static text,
// named in the error when the size is not one a window can have).
void BXI_RequestDisplay(int width, int height, bool windowed, const char* source);

bool BXI_LoadRendererImplementation();
// False without a usable requested size (0x0 among them): the error names where it came from.
bool BXI_InitializeRenderer();
void BXI_ShutdownRenderer();
// Engine shutdown, after BXI_ShutdownRenderer: deletes the renderer object.
void BXI_DeleteRenderer();
