// ShaderXMLReader: reads a Shader XML, already loaded as a DataManager database, into a
// ShaderDescription, checking every entry.
//
// Rules:
// - Every problem is an "Error: ..." line in the message log. Every node of an array is read
//   and checked so that one run reports every problem, but after the first failing node no
//   later node of that array is added, and that array's reader answers false.
// - ReadAll stops at the first array reader that answers false.
// - The reader expects a cleared description (ShaderDescription::Clear) and an empty line
//   table before each file; the translation context resets both between files.
// - The database belongs to the DataManager (or, for texts in memory, to LoadFromMemory for
//   the length of that call); the reader never frees it.
// - Default bitmaps of pixel textures come from the bitmap lookup the graphics layer installs
//   (SetBitmapLookup); without one, a "source" attribute is an invalid source.
#pragma once

#include <cstdint>

#include "base/util/array.h"
#include "base/util/strings.h"
#include "shadertool/descriptions/message_log.h"
#include "shadertool/descriptions/shader_description.h"

class DMArray;
class DMDatabase;
class DMNode;

namespace ShaderTool {

constexpr int MAX_VERTEX_INPUTS = 9;
constexpr int MAX_PIXEL_TEXTURES = 8;
constexpr int PUSH_CONSTANT_BLOCK_SIZE = 128;
constexpr uint32_t SHADER_XML_VERSION_2_2 = 0x20002;
constexpr uint32_t SHADER_XML_VERSION_2_4 = 0x20004;

using BitmapLookup = BitmapRecord* (*)(const char* name);
void SetBitmapLookup(BitmapLookup lookup);
BitmapLookup GetBitmapLookup();  // null until one is installed

// A value type name (BOOL, FLOAT..FLOAT4, FLOAT2X2..FLOAT4X4, INT..INT4); anything else gives
// the invalid type. An element count of 1 is stored as array size 0.
TypeDescriptor ParseValueType(const char* name, int32_t qualifiers, int32_t count, bool isBufferElement);

// The whole file as text; false (text unchanged) when it cannot be opened or fully read.
bool ReadTextFile(const char* path, BXString& text);

class ShaderXMLReader {
public:
    explicit ShaderXMLReader(MessageLog* log);
    ShaderXMLReader(const ShaderXMLReader&) = delete;
    ShaderXMLReader& operator=(const ShaderXMLReader&) = delete;

    MessageLog* log;
    ShaderDescription description;
    BXString directory;  // with a trailing "/", or empty
    BXString path;
    BXArray<int32_t> lineTable;
    DMDatabase* database = nullptr;
    bool rayTracingGroupGiven = false;

    // Points the reader at a loaded file: its database, path and directory.
    void SetFile(const char* filePath, DMDatabase* fileDatabase);

    bool ReadAll(bool typesOnly);
    bool ReadSources();
    bool LoadFromMemory(const char* text, bool typesOnly);

    static TargetMask ParseTargetList(const char* text);

    bool ReadInfo();
    bool ReadDefinitions(DMArray* array, bool included);
    bool ReadVertexInput();
    bool ReadConstants(const char* arrayId, ConstantList& list);
    bool ReadVertexOutput();
    bool ReadPixelTextures();
    bool ReadPixelOutput();
    bool ReadBuffers();
    bool ReadImages();
    bool ReadRayPayloads();

    bool ReadVertexInputNode(const DMNode* node, VertexInputVariable& variable);
    bool ReadConstantNode(const char* arrayId, const DMNode* node, const ConstantList& list, ConstantVariable& variable);
    bool ReadVertexOutputNode(const DMNode* node, VertexOutputVariable& variable);
    bool ReadPixelTextureNode(const DMNode* node, PixelTextureVariable& variable);
    bool ReadBufferNode(const DMNode* node, BufferVariable& variable);
    bool ReadImageNode(const DMNode* node, ImageVariable& variable);
    bool ReadRayPayloadNode(const DMNode* node, RayPayloadVariable& variable);
    bool ReadSource(const DMNode* node, int number, ShaderSource& source);
    bool ReadSourceType(const DMNode* node, int number, ShaderSource& source);

    bool CheckId(const char* id, const char* what);
    int32_t ParseAddressMode(const char* text, bool& ok);
    int32_t ParseFilterMode(const char* text, bool& ok);
    TypeDescriptor ParseBufferType(const char* text);
    TypeDescriptor ParseRayPayloadType(const char* text);
    void ReadCDATALineNumbers();
    bool CheckSourceCombination(const ShaderSource& source);

private:
    DMArray* FindArray(const char* id) const;
    bool ReadSourceList(DMArray* array, bool withCode);
};

}  // namespace ShaderTool
