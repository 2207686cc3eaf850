// The batch renderer's two built-in shaders, "internal_default" and "internal_distance_field":
// their Shader XML texts and the code tables a renderer picks its code from
// (RendererImplementation::GetBuiltInShaderCode).
//
// Rules:
// - A source table is a list of (vertex text, pixel text) pairs ended by a null entry. Each
//   text starts with the header line "<TARGET>,<VARIANT>," and the stage code follows its
//   first line feed. GLSL and ESSL texts carry no #version line: the renderer adds it.
// - A binary table is a list of (vertex block, pixel block) pairs ended by a null entry; a
//   block is target (u32), profile (u32), size (u32) and then size bytes of compiled code.
// - The GLSL family names its interface the way the OpenGL renderer binds it: "_in_" vertex
//   inputs, "_out_" pixel outputs (GLSL 3 family), "_const_" constants, "_tex_" textures.
// - The HLSL11 entries are compiled code (levels 1, 2 and 4), generated from the .hlsl files in
//   builtin_shaders_hlsl11/ by its regenerate.sh; edit those and regenerate, never the data.
// - Everything here is constant data that lives for the whole process.
#pragma once

extern const char* const BXI_BuiltInDefaultShaderXML;
extern const char* const BXI_BuiltInDistanceFieldShaderXML;

extern const char* const BXI_BuiltInDefaultShaderSources[];
extern const char* const BXI_BuiltInDistanceFieldShaderSources[];

extern const void* const BXI_BuiltInDefaultShaderBinaries[];
extern const void* const BXI_BuiltInDistanceFieldShaderBinaries[];
