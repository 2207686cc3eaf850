/*
 * Turns the parsed arrays of a shader XML database into one ShaderDescription-like result held in
 * the reader's description member, logging each problem it meets to the message log. SetFile
 * supplies the path and database, then ReadAll walks the arrays in a fixed order: version first,
 * then definitions, stage variables, buffers and payloads, and sources last. That order matters,
 * because later readers look up what earlier ones stored: counts resolve through definitions, and
 * the closing checks need the stage mask gathered from the sources. Node readers go on after an
 * error so that one load can report several, but nothing is stored after the first failing node of
 * an array. LoadFromMemory runs the same path over a temporary database.
 */
#include "shadertool/shader_xml/shader_xml_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/report.h"
#include "base/util/paths.h"
#include "data/data_manager.h"
#include "data/xml_reader.h"
#include "filesystem/file_api.h"
#include "shadertool/front_end/tokenizer.h"

namespace ShaderTool {

namespace {

// Shared by all readers in the process and null until SetBitmapLookup is called. While it is null,
// a pixel texture with a 'source' attribute fails to load.
BitmapLookup g_bitmapLookup = nullptr;

// Null equals nothing, not even another null, so a missing attribute can be compared directly and
// simply matches no keyword.
bool Same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
// Gives a node without an id a printable name, so its remaining attributes can still be checked
// and reported.
const char* OrUnknown(const char* id) { return id ? id : "?"; }
bool StartsWithUnderscore(const char* text) { return text && text[0] == '_'; }
// A sign or a space makes this false, as does empty text: "16" is a number, while "-3" is treated
// by ReadConstantNode as the name of a definition.
bool IsDigitsOnly(const char* text) {
    if (!text || !*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// Case-sensitive linear scan. The item being read is not in the list yet, so it can't collide with
// itself.
template <typename T>
bool NameTaken(const BXArray<T>& list, const char* name) {
    for (int i = 0; i < list.Count(); ++i)
        if (Same(list[i].name.text, name)) return true;
    return false;
}

// Compares raw values, so a slot of -1, meaning none given, would match another -1. Callers rule
// that out before asking.
template <typename T>
bool SlotTaken(const BXArray<T>& list, int32_t slot) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i].slot == slot) return true;
    return false;
}

// Reads every node of an array into a list: all are checked, none is added after the first
// failing one.
template <typename T, typename ReadNode>
bool ReadNodes(DMArray* array, BXArray<T>& list, bool addAny, ReadNode readNode) {
    // Stays false after one failure, while the loop runs on so that later nodes still get their
    // messages.
    bool ok = true;
    for (int i = 0; i < array->nodes.Count(); ++i) {
        T item;
        // Called before the push, so the duplicate checks inside readNode see just the nodes
        // accepted before this one. A node that repeats a rejected one is therefore not reported
        // as a duplicate.
        bool nodeOk = readNode(array->nodes[i], item);
        if (nodeOk && ok && addAny) list.Push(item);
        ok = ok && nodeOk;
    }
    return ok;
}

// One vertex input semantic with the type it implies. Each flag is a single bit, so the flags of a
// whole vertex layout can be joined with OR and compared with kVertexFormats.
struct VertexInputSemantic {
    const char* name;
    int32_t flag;
    BaseType base;
    int32_t vectorSize;
};
const VertexInputSemantic kVertexInputSemantics[] = {
    {"POSITION", 1, BASE_TYPE_FLOAT, 4},       {"COLOR", 2, BASE_TYPE_FLOAT, 4},
    {"TEXTURE_COORDINATE_0", 4, BASE_TYPE_FLOAT, 2}, {"NORMAL", 8, BASE_TYPE_FLOAT, 3},
    {"TEXTURE_COORDINATE_1", 16, BASE_TYPE_FLOAT, 2}, {"TANGENT", 32, BASE_TYPE_FLOAT, 3},
    {"BITANGENT", 64, BASE_TYPE_FLOAT, 3},     {"4_BONE_INDICES", 128, BASE_TYPE_INT, 4},
    {"4_BONE_WEIGHTS", 256, BASE_TYPE_FLOAT, 4},
};
// The accepted layouts as sums of the flags above. For example 15 is 1+2+4+8, position, colour,
// first texture coordinate and normal; 385 is 1+128+256, position with bone indices and weights. A
// new semantic needs its combinations added here, or ReadVertexInput refuses it.
const int32_t kVertexFormats[] = {1, 7, 15, 47, 111, 385, 399, 495};

// The index in this list is added to WORLD_TRANSFORM in ReadConstantNode, so the order must match
// that enumeration, and the loop bound there must match the length.
const char* const kConstantSemantics[] = {"WORLD_TRANSFORM", "WORLD_VIEW_TRANSFORM", "WORLD_VIEW_PROJECTION_TRANSFORM",
                                          "VIEW_TRANSFORM", "VIEW_PROJECTION_TRANSFORM"};

// "UINT".."UINT4": the vector size, else 0.
int UintVectorSize(const char* name) {
    if (Same(name, "UINT")) return 1;
    if (Same(name, "UINT2")) return 2;
    if (Same(name, "UINT3")) return 3;
    if (Same(name, "UINT4")) return 4;
    return 0;
}

}  // namespace

// Must be called before reading files whose textures name a default bitmap, since the lookup runs
// while the node is read.
void SetBitmapLookup(BitmapLookup lookup) { g_bitmapLookup = lookup; }
BitmapLookup GetBitmapLookup() { return g_bitmapLookup; }

// Maps a type keyword to a descriptor; the match is exact and case-sensitive. An unknown or null
// name gives BASE_TYPE_INVALID instead of an error, so callers test the result and log in their
// own words, or go on to try further keywords as ParseBufferType does.
TypeDescriptor ParseValueType(const char* name, int32_t qualifiers, int32_t count, bool isBufferElement) {
    // A count of 1 is stored as 0, meaning no array, so count="1" and no count give the same type.
    // Other values pass through: 8 is an array of eight, and -1 marks the unsized "[]" form.
    int32_t arraySize = count == 1 ? 0 : count;
    struct Named {
        const char* name;
        BaseType base;
        int32_t vectorSize;
        int32_t matrixSize;
    };
    static const Named kTypes[] = {
        {"BOOL", BASE_TYPE_BOOL, 1, 0},    {"FLOAT", BASE_TYPE_FLOAT, 1, 0},    {"FLOAT2", BASE_TYPE_FLOAT, 2, 0},
        {"FLOAT3", BASE_TYPE_FLOAT, 3, 0}, {"FLOAT4", BASE_TYPE_FLOAT, 4, 0},   {"FLOAT2X2", BASE_TYPE_FLOAT, 0, 2},
        {"FLOAT3X3", BASE_TYPE_FLOAT, 0, 3}, {"FLOAT4X4", BASE_TYPE_FLOAT, 0, 4}, {"INT", BASE_TYPE_INT, 1, 0},
        {"INT2", BASE_TYPE_INT, 2, 0},     {"INT3", BASE_TYPE_INT, 3, 0},       {"INT4", BASE_TYPE_INT, 4, 0},
    };
    for (const Named& type : kTypes) {
        if (!Same(name, type.name)) continue;
        // A table row has either a vector size or a matrix size, the other being 0, and that
        // decides which constructor is used.
        if (type.matrixSize) return TypeDescriptor(type.matrixSize, qualifiers, arraySize, isBufferElement);
        return TypeDescriptor(type.base, type.vectorSize, qualifiers, arraySize, isBufferElement);
    }
    TypeDescriptor invalid(BASE_TYPE_INVALID, 0, qualifiers, arraySize, isBufferElement);
    return invalid;
}

// Reads a whole file as zero-terminated text. The output is touched only on success, so after a
// false return it still holds what the caller had in it.
bool ReadTextFile(const char* path, BXString& text) {
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path, "r");
    if (!handle) return false;
    int32_t size = handle->size;
    bool ok = false;
    // INT32_MAX itself is refused along with negative sizes, keeping the length and its terminator
    // within the range of an int32.
    if (size >= 0 && size < INT32_MAX) {
        char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
        if (bytes) {
            // An empty file skips the read and succeeds with empty text.
            int read = size > 0 ? BX_FileSystem_ReadFile(bytes, size, handle) : 0;
            // A short read counts as failure, so a truncated shader is not passed on as if it were
            // whole.
            if (read == size) {
                bytes[size] = 0;
                text.Set(bytes);
                ok = true;
            }
            std::free(bytes);
        }
    }
    BX_FileSystem_CloseFile(handle);
    return ok;
}

ShaderXMLReader::ShaderXMLReader(MessageLog* log) : log(log) { description.Clear(); }

// Call this before ReadAll. The path is used again later: it is reopened to find CDATA line
// numbers and becomes the file name of sources written inside the XML.
void ShaderXMLReader::SetFile(const char* filePath, DMDatabase* fileDatabase) {
    database = fileDatabase;
    path.Set(filePath ? filePath : "");
    directory = BXI_GetDirectoryPart(filePath);
    // The slash lets later code join by plain concatenation. It is left out for an empty
    // directory, as "a.hlsl" would otherwise become the rooted path "/a.hlsl".
    if (directory.text && directory.text[0]) directory.Append("/");
}

// Null covers both a missing database and a missing array. Most readers take it as an absent
// optional section and succeed.
DMArray* ShaderXMLReader::FindArray(const char* id) const { return database ? database->FindArray(id) : nullptr; }

// Builds a target mask from a list, where 0 means invalid and is reported by the caller. No text
// means all targets, "A,B" joins the bits of both names, and "~A" gives all targets except A.
TargetMask ShaderXMLReader::ParseTargetList(const char* text) {
    if (!text || !*text) return TARGET_ALL;
    std::string list(text);
    // One trailing comma is tolerated, so "A,B," reads as two entries and not as a third, empty
    // one.
    if (list.back() == ',') list.pop_back();
    if (!list.empty() && list[0] == '~') {
        // Everything after the tilde is looked up as a single name; it is not split at commas.
        uint32_t excluded = ParseTargetName(list.c_str() + 1);
        return excluded ? (TARGET_ALL & ~excluded) : 0;
    }
    TargetMask mask = 0;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string entry = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        uint32_t bits = ParseTargetName(entry.c_str());
        // One unknown entry voids the whole list, so a misspelt target can't silently narrow the
        // mask.
        if (!bits) return 0;
        mask |= bits;
        if (comma == std::string::npos) return mask;
        start = comma + 1;
    }
}

// A leading underscore is kept for names the program makes itself, such as the "_file" entries
// that ReadDefinitions adds. The 'what' text only words the message.
bool ShaderXMLReader::CheckId(const char* id, const char* what) {
    if (!id) {
        log->Error("%s does not have 'id' attribute.", what);
        return false;
    }
    if (StartsWithUnderscore(id)) {
        log->Error("%s id starts with an underscore.", what);
        return false;
    }
    return true;
}

// With typesOnly the sources give just their stages and targets, and no shader code is read. The
// first section that fails ends the load, so the description may then be partly filled and should
// not be used.
bool ShaderXMLReader::ReadAll(bool typesOnly) {
    description.version = 0;
    // A database without an info array is accepted but nothing is read from it. Callers can tell
    // by the version, which stays 0.
    if (!FindArray("info")) return true;
    if (!ReadInfo()) return false;

    // The array named "constants" changes meaning with the version: in older files it holds
    // definitions, from 2.4 on it holds general shader constants and the definitions have an array
    // of their own.
    bool newLayout = description.version >= SHADER_XML_VERSION_2_4;
    if (DMArray* definitions = FindArray(newLayout ? "definitions" : "constants"))
        if (!ReadDefinitions(definitions, false)) return false;
    if (!ReadVertexInput()) return false;
    if (!ReadConstants("vertex_constants", description.vertexConstants)) return false;
    if (!ReadVertexOutput()) return false;
    if (!ReadConstants("pixel_constants", description.pixelConstants)) return false;
    if (!ReadPixelTextures()) return false;
    if (!ReadPixelOutput()) return false;
    // Read after both stage lists, because ReadConstantNode checks a general constant against the
    // names already in them.
    if (newLayout && !ReadConstants("constants", description.constants)) return false;
    if (!ReadBuffers() || !ReadImages() || !ReadRayPayloads()) return false;

    DMArray* sources = FindArray("sources");
    if (!sources) {
        log->Error("required array '%s' does not exist.", "sources");
        return false;
    }
    if (typesOnly) {
        if (!ReadSourceList(sources, false)) return false;
    } else if (!ReadSources()) {
        return false;
    }

    // The mask is filled by ReadSourceType, so these checks can't run before the sources have been
    // read.
    uint32_t stages = description.stageMask;
    if (description.sources.Count() > 0) {
        bool texturesOk = true;
        for (int i = 0; i < description.pixelTextures.Count(); ++i) {
            const PixelTextureVariable& texture = description.pixelTextures[i];
            // With a pixel stage present textures may not be arrays, but the slot is optional.
            // Without one, arrays are fine and each texture needs an explicit slot.
            if (stages & (1u << SHADER_KIND_PIXEL)) {
                if (texture.type.arraySize != 0) {
                    log->Error("the type of pixel texture variable '%s' is array, which is not supported with pixel "
                               "shaders",
                               texture.name.text);
                    texturesOk = false;
                }
            } else if (texture.slot < 0) {
                log->Error("pixel texture variable '%s' does not have slot specified (required for ray tracing "
                           "shaders).",
                           texture.name.text);
                texturesOk = false;
            }
        }
        if (!texturesOk) return false;
    }

    bool hitOrMiss = stages & ((1u << SHADER_KIND_RCHIT) | (1u << SHADER_KIND_RMISS));
    if (hitOrMiss && description.constants.constants.Count() > 0) {
        log->Error("constants are not allowed in '%s' and '%s' shaders.", "rchit", "rmiss");
        return false;
    }
    // The demand for an input payload holds only when the file has a ray_payloads array; a hit or
    // miss shader without that array passes.
    if (hitOrMiss && FindArray("ray_payloads")) {
        bool hasInput = false;
        for (int i = 0; i < description.rayPayloads.Count(); ++i) hasInput = hasInput || description.rayPayloads[i].input;
        if (!hasInput) {
            log->Error("an input ray payload variable must be defined for '%s' and '%s' shaders.", "rchit", "rmiss");
            return false;
        }
    }

    // An offset of -1 means the list is not placed in the push constant block. Vertex constants
    // are placed first and pixel constants get what is left. In a block of 128 bytes, 64 vertex
    // and 48 pixel bytes would get offsets 0 and 64, whereas 96 vertex bytes would leave 32, so
    // the 48 pixel bytes would stay at -1.
    description.vertexConstants.pushConstantOffset = -1;
    description.pixelConstants.pushConstantOffset = -1;
    auto sizeOf = [](const ConstantList& list) {
        // Summed in 64 bits, since a single constant can already come close to the int32 limit.
        int64_t total = 0;
        for (int i = 0; i < list.constants.Count(); ++i) total += list.constants[i].size;
        return total;
    };
    int64_t vertexSize = sizeOf(description.vertexConstants);
    int64_t pixelSize = sizeOf(description.pixelConstants);
    int64_t budget = PUSH_CONSTANT_BLOCK_SIZE;
    if (vertexSize > 0 && vertexSize <= budget) {
        description.vertexConstants.pushConstantOffset = 0;
        budget -= vertexSize;
    }
    // The offset is the number of bytes the vertex constants took. It is 0 when they are absent or
    // too large, so the pixel constants can then use the whole block.
    if (pixelSize > 0 && pixelSize <= budget)
        description.pixelConstants.pushConstantOffset = static_cast<int32_t>(PUSH_CONSTANT_BLOCK_SIZE - budget);
    return true;
}

bool ShaderXMLReader::ReadInfo() {
    DMArray* info = FindArray("info");
    if (!info) return true;
    // Version and revision are packed as high and low 16 bits, so one integer comparison orders
    // them: 2 and 4 become 0x00020004, which is below any revision of version 3.
    uint32_t major = static_cast<uint32_t>(ParseDecimal(info->GetNodeValue("version", "value")));
    uint32_t revision = static_cast<uint32_t>(ParseDecimal(info->GetNodeValue("revision", "value")));
    description.version = (major << 16) | (revision & 0xFFFFu);
    // Returns at once instead of collecting more errors, because the rest of the array can't be
    // relied on to follow a known layout.
    if (description.version < SHADER_XML_VERSION_2_2) {
        log->Error("file is of invalid version.");
        return false;
    }
    bool ok = true;
    description.SetTags(info->GetNodeValue("tags", "value"));

    // An explicit target list wins, and feature_level is not even looked at. With neither present
    // the level counts as 1, which means all targets.
    const char* target = info->GetNodeValue("target", "value");
    if (target) {
        description.targetMask = ParseTargetList(target);
        if (!description.targetMask) {
            log->Error("info array has invalid target(s).");
            ok = false;
        }
    } else {
        const char* level = info->GetNodeValue("feature_level", "value");
        int32_t featureLevel = level ? ParseDecimal(level) : 1;
        switch (featureLevel) {
            case 1: description.targetMask = TARGET_ALL; break;
            case 2: description.targetMask = 442; break;
            case 3: description.targetMask = 320; break;
            default:
                log->Error("info array has invalid feature level.");
                ok = false;
        }
    }

    const char* group = info->GetNodeValue("ray_tracing_group", "value");
    if (group) {
        description.rayTracingGroup = ParseDecimal(group);
        // Kept apart from the number, so ReadSourceType can ask whether the attribute was given
        // without reserving a group value for that.
        rayTracingGroupGiven = true;
    } else {
        description.rayTracingGroup = -1;
    }
    return ok;
}

// A node with an id is a definition; one with a file and no id pulls in the definitions of another
// XML at that point in the list. The included flag stops an included file from including further
// ones, so the recursion is one level deep and can't loop.
bool ShaderXMLReader::ReadDefinitions(DMArray* array, bool included) {
    if (!array) return true;
    bool ok = true;
    for (int i = 0; i < array->nodes.Count(); ++i) {
        const DMNode* node = array->nodes[i];
        const char* id = node->GetValue("id");
        const char* file = node->GetValue("file");
        bool nodeOk = true;
        Definition definition;
        if (!id && file) {
            // The include itself leaves an entry in the list, with the path as its value. CheckId
            // refuses underscores, so no id from a file can clash with it, and several includes
            // give several such entries.
            definition.name.Set("_file");
            definition.value.Set(file);
            int32_t kind = ClassifyLiteral(file);
            // Text that is no literal is not an error: it is kept as DEFINITION_TEXT. The kind
            // matters later, as just DEFINITION_INT can serve as an array count.
            definition.kind = kind == BASE_TYPE_INVALID ? DEFINITION_TEXT : kind;
            if (ok) description.definitions.Push(definition);
            if (included) {
                log->Error("definition / general constant files are not allowed outside Shader XMLs.");
                nodeOk = false;
            } else {
                BXString includePath = directory + file;
                if (BX_FileSystem_FileExists(includePath.text)) {
                    // In developer mode the loaded copy is dropped first, so that the file is
                    // fetched anew and not taken from an earlier load.
                    if (BXI_IsDeveloperMode()) BXI_UnloadDatabase(includePath.text);
                    DMDatabase* includedDatabase = BXI_GetDatabase(includePath.text);
                    bool newLayout = description.version >= SHADER_XML_VERSION_2_4;
                    // The version of the including file chooses the array name, whatever version
                    // the included file states for itself.
                    DMArray* includedArray =
                        includedDatabase ? includedDatabase->FindArray(newLayout ? "definitions" : "constants") : nullptr;
                    // An included file must contain the array, although the main file may go
                    // without one.
                    nodeOk = includedArray && ReadDefinitions(includedArray, true);
                } else {
                    log->Error("definition / general constant file path '%s' does not exist.", includePath.text);
                    nodeOk = false;
                }
            }
            ok = ok && nodeOk;
            continue;
        }

        nodeOk = CheckId(id, "definition / general constant");
        definition.name.Set(OrUnknown(id));
        const char* value = node->GetValue("value");
        if (value) {
            definition.value.Set(value);
            int32_t kind = ClassifyLiteral(value);
            definition.kind = kind == BASE_TYPE_INVALID ? DEFINITION_TEXT : kind;
        } else {
            log->Error("definition / general constant '%s' does not have 'value' attribute.", OrUnknown(id));
            definition.kind = DEFINITION_MISSING;
            nodeOk = false;
        }
        if (nodeOk && ok) {
            bool replaced = false;
            // Keeps ids unique. A repeated id gives the earlier entry the new value and leaves it
            // in its old place.
            for (int d = 0; d < description.definitions.Count() && !replaced; ++d) {
                if (Same(description.definitions[d].name.text, definition.name.text)) {
                    description.definitions[d].value = definition.value;
                    replaced = true;
                }
            }
            if (!replaced) description.definitions.Push(definition);
        }
        ok = ok && nodeOk;
    }
    return ok;
}

// Checks the nodes one by one and then the layout they form together. An array with no nodes gives
// a format of 0, which is not in the list, so it is refused, while a missing array is fine.
bool ShaderXMLReader::ReadVertexInput() {
    DMArray* array = FindArray("vertex_input");
    if (!array) return true;
    // Too many nodes are still checked for their own errors, but none is stored.
    bool tooMany = array->nodes.Count() > MAX_VERTEX_INPUTS;
    if (tooMany) log->Error("too many vertex input variables, the maximum is %i.", MAX_VERTEX_INPUTS);
    int32_t format = 0;
    bool ok = ReadNodes(array, description.vertexInputs, !tooMany, [&](const DMNode* node, VertexInputVariable& v) {
        bool nodeOk = ReadVertexInputNode(node, v);
        // The flag is set even when the node fails for another reason, such as a bad id, so that
        // error does not also trigger the message about the format.
        format |= v.semantic;
        return nodeOk;
    });
    bool formatOk = false;
    // The match must be exact: position and normal alone give 1+8=9, which is refused although
    // both bits occur in larger layouts.
    for (int32_t valid : kVertexFormats) formatOk = formatOk || format == valid;
    if (!formatOk) log->Error("vertex input format is invalid.");
    return ok && formatOk && !tooMany;
}

// The type comes from the semantic and not from the file, so "NORMAL" is a float vector of three
// whatever else the node says.
bool ShaderXMLReader::ReadVertexInputNode(const DMNode* node, VertexInputVariable& variable) {
    const char* id = node->GetValue("id");
    bool ok = CheckId(id, "vertex input variable");
    variable.name.Set(OrUnknown(id));
    const char* semantic = node->GetValue("semantic");
    variable.semantic = 0;
    for (const VertexInputSemantic& entry : kVertexInputSemantics) {
        if (!Same(semantic, entry.name)) continue;
        variable.semantic = entry.flag;
        variable.type = TypeDescriptor(entry.base, entry.vectorSize, QUALIFIER_CONST, 0, false);
    }
    if (!variable.semantic) {
        log->Error("vertex input variable '%s' has invalid semantic.", variable.name.text);
        ok = false;
    }
    // Skipped after an earlier error, so nodes without an id, which share the name "?", are not
    // reported as duplicates as well.
    if (ok && NameTaken(description.vertexInputs, variable.name.text)) {
        log->Error("%s with name '%s' already exists.", "vertex input", variable.name.text);
        ok = false;
    }
    return ok;
}

bool ShaderXMLReader::ReadConstants(const char* arrayId, ConstantList& list) {
    DMArray* array = FindArray(arrayId);
    if (!array) return true;
    // The list is both filled by ReadNodes and passed on for the duplicate check, and the array
    // name is passed along to tell the constant arrays apart in messages.
    return ReadNodes(array, list.constants, true, [&](const DMNode* node, ConstantVariable& variable) {
        return ReadConstantNode(arrayId, node, list, variable);
    });
}

// Reads one constant and works out its byte size, which ReadAll later adds up for the push
// constant block. Bad parts are replaced by harmless values so that the checks after them still
// make sense.
bool ShaderXMLReader::ReadConstantNode(const char* arrayId, const DMNode* node, const ConstantList& list,
                                       ConstantVariable& variable) {
    bool ok = true;
    const char* id = node->GetValue("id");
    if (!id) {
        log->Error("constant variable (%s) does not have 'id' attribute.", arrayId);
        ok = false;
    } else if (StartsWithUnderscore(id)) {
        log->Error("constant variable (%s) id starts with an underscore.", arrayId);
        ok = false;
    }
    variable.name.Set(OrUnknown(id));
    const char* name = variable.name.text;

    const char* countText = node->GetValue("count");
    int32_t count = 1;
    if (countText) {
        if (IsDigitsOnly(countText)) {
            count = ParseDecimal(countText);
        } else {
            // The count is the name of a definition. Zero stands until an integer definition of
            // that name is found, so an unknown name and one with a text value both end in the
            // count error below.
            count = 0;
            for (int d = 0; d < description.definitions.Count(); ++d) {
                const Definition& definition = description.definitions[d];
                if (Same(definition.name.text, countText)) {
                    if (definition.kind == DEFINITION_INT) count = ParseDecimal(definition.value.text);
                    break;
                }
            }
        }
    }
    // The byte size must stay an int32: 64 bytes per element at most.
    if (count <= 0 || count > INT32_MAX / 64) {
        log->Error("constant variable (%s) '%s' has invalid count.", arrayId, name);
        ok = false;
        // The count is set back to 1, so the type and the size can still be worked out after the
        // error.
        count = 1;
    }

    variable.type = ParseValueType(node->GetValue("type"), QUALIFIER_CONST, count, false);
    const TypeDescriptor& type = variable.type;
    // Just matrices, FLOAT4 and INT4 are allowed, so that an element fills whole 16-byte steps and
    // the size formula below holds. FLOAT3, for instance, is refused.
    bool typeOk = type.matrixSize > 0 ||
                  ((type.baseType == BASE_TYPE_FLOAT || type.baseType == BASE_TYPE_INT) && type.vectorSize == 4);
    if (!typeOk) {
        log->Error("constant variable (%s) '%s' has invalid type.", arrayId, name);
        ok = false;
    }

    const char* semantic = node->GetValue("semantic");
    variable.semantic = CONSTANT_SEMANTIC_NONE;
    if (semantic) {
        variable.semantic = CONSTANT_SEMANTIC_INVALID;
        for (int s = 0; s < 5; ++s)
            if (Same(semantic, kConstantSemantics[s])) variable.semantic = WORLD_TRANSFORM + s;
        // A missing semantic is fine and stays NONE; one that is given but unknown is an error.
        if (variable.semantic == CONSTANT_SEMANTIC_INVALID) {
            log->Error("constant variable (%s) '%s' has invalid semantic.", arrayId, name);
            ok = false;
        }
    }
    // Each matrix takes 64 bytes, FLOAT2X2 included, and each vector 16. FLOAT4X4 with count 4
    // gives 256, and FLOAT4 without a count gives 16.
    variable.size = (type.matrixSize > 0 ? 64 : 16) * (type.arraySize > 0 ? type.arraySize : 1);

    // General constants share "_Constants" with the stage's own, so their names must differ too.
    const bool general = &list == &description.constants;
    // The general list is recognised by its address. The check runs in one direction and relies on
    // ReadAll reading the stage lists first; in another order a clash would slip through. The two
    // stage lists are not compared with each other.
    if (ok && (NameTaken(list.constants, name) ||
               (general && (NameTaken(description.vertexConstants.constants, name) ||
                            NameTaken(description.pixelConstants.constants, name))))) {
        log->Error("%s with name '%s' already exists.", "shader constant", name);
        ok = false;
    }
    return ok;
}

bool ShaderXMLReader::ReadVertexOutput() {
    DMArray* array = FindArray("vertex_output");
    if (!array) return true;
    return ReadNodes(array, description.vertexOutputs, true,
                     [&](const DMNode* node, VertexOutputVariable& v) { return ReadVertexOutputNode(node, v); });
}

bool ShaderXMLReader::ReadVertexOutputNode(const DMNode* node, VertexOutputVariable& variable) {
    const char* id = node->GetValue("id");
    bool ok = CheckId(id, "vertex output variable");
    variable.name.Set(OrUnknown(id));
    // Count 1 means an output can't be an array, and the node has no attribute to ask for one.
    variable.type = ParseValueType(node->GetValue("type"), 0, 1, false);
    if (!variable.type.IsValid()) {
        log->Error("vertex output variable '%s' has invalid type.", variable.name.text);
        ok = false;
    }
    const char* semantic = node->GetValue("semantic");
    if (Same(semantic, "COLOR")) {
        variable.semantic = VERTEX_OUTPUT_COLOR;
    } else if (Same(semantic, "POSITION")) {
        variable.semantic = VERTEX_OUTPUT_POSITION;
    } else {
        // A missing or unknown semantic is not an error; the output becomes a texture coordinate.
        variable.semantic = VERTEX_OUTPUT_TEXTURE_COORDINATE;
    }
    // The index is the number of accepted outputs with the same semantic. Outputs with semantics
    // COLOR, none, none get indices 0, 0 and 1, so the order in the file decides the numbering.
    variable.semanticIndex = 0;
    const BXArray<VertexOutputVariable>& outputs = description.vertexOutputs;
    for (int i = 0; i < outputs.Count(); ++i)
        if (outputs[i].semantic == variable.semantic) ++variable.semanticIndex;
    if (variable.semantic == VERTEX_OUTPUT_POSITION && variable.semanticIndex > 0) {
        log->Error("multiple vertex output variables with semantic 'POSITION' exist.");
        ok = false;
    }
    if (ok && NameTaken(outputs, variable.name.text)) {
        log->Error("%s with name '%s' already exists.", "vertex output", variable.name.text);
        ok = false;
    }
    return ok;
}

// Returns 0 for both a missing and an unknown mode, and the ok flag tells them apart: missing is
// allowed and leaves the mode unset.
int32_t ShaderXMLReader::ParseAddressMode(const char* text, bool& ok) {
    ok = true;
    if (!text) return 0;
    if (Same(text, "CLAMP")) return 1;
    if (Same(text, "WRAP")) return 2;
    if (Same(text, "MIRROR")) return 3;
    ok = false;
    return 0;
}

// Follows the same convention as ParseAddressMode: 0 with ok set means no filter was given.
int32_t ShaderXMLReader::ParseFilterMode(const char* text, bool& ok) {
    ok = true;
    if (!text) return 0;
    if (Same(text, "POINT")) return 1;
    if (Same(text, "LINEAR")) return 2;
    if (Same(text, "ANISOTROPIC")) return 3;
    ok = false;
    return 0;
}

bool ShaderXMLReader::ReadPixelTextures() {
    DMArray* array = FindArray("pixel_textures");
    if (!array) return true;
    // As with vertex inputs, going over the limit stores nothing but still lets the nodes report
    // their errors.
    bool tooMany = array->nodes.Count() > MAX_PIXEL_TEXTURES;
    if (tooMany) log->Error("too many pixel texture variables, the maximum is %i.", MAX_PIXEL_TEXTURES);
    bool ok = ReadNodes(array, description.pixelTextures, !tooMany,
                        [&](const DMNode* node, PixelTextureVariable& v) { return ReadPixelTextureNode(node, v); });
    return ok && !tooMany;
}

bool ShaderXMLReader::ReadPixelTextureNode(const DMNode* node, PixelTextureVariable& variable) {
    const char* id = node->GetValue("id");
    bool ok = CheckId(id, "pixel texture variable");
    variable.name.Set(OrUnknown(id));
    const char* name = variable.name.text;

    const char* slot = node->GetValue("slot");
    // The slot is optional here, with -1 for none. ReadAll decides later whether the stages in the
    // file need one.
    variable.slot = slot ? ParseDecimal(slot) : -1;
    if (slot && variable.slot < 0) {
        log->Error("pixel texture variable '%s' has invalid slot.", name);
        ok = false;
    }

    const char* type = node->GetValue("type");
    std::string typeName = type ? type : "";
    int32_t arraySize = 0;
    // A trailing "[]" is cut off before the name is compared and makes the array unsized: "2D[]"
    // becomes kind 2D with array size -1.
    if (typeName.size() >= 2 && typeName.compare(typeName.size() - 2, 2, "[]") == 0) {
        typeName.resize(typeName.size() - 2);
        arraySize = -1;
    }
    TextureKind kind = TEXTURE_KIND_NONE;
    if (type && typeName == "2D") kind = TEXTURE_KIND_2D;
    if (type && typeName == "3D") kind = TEXTURE_KIND_3D;
    if (type && typeName == "CUBE") kind = TEXTURE_KIND_CUBE;
    variable.type = TypeDescriptor(kind, kind == TEXTURE_KIND_NONE ? 0 : arraySize);
    if (kind == TEXTURE_KIND_NONE) {
        log->Error("pixel texture variable '%s' has invalid type.", name);
        ok = false;
    }

    // The pointers and names are parallel lists, so entry i of one must belong to entry i of the
    // other.
    int32_t* addresses[3] = {&variable.addressU, &variable.addressV, &variable.addressW};
    const char* addressNames[3] = {"address_u", "address_v", "address_w"};
    int32_t* filters[3] = {&variable.filterMag, &variable.filterMin, &variable.filterMip};
    const char* filterNames[3] = {"filter_mag", "filter_min", "filter_mip"};
    bool modesOk = true;
    // Each call overwrites modesOk, so the loop has to stop at the first bad mode; otherwise a
    // valid one after it would hide the failure. A bad address mode also skips the filter loop
    // below.
    for (int i = 0; i < 3 && modesOk; ++i) {
        *addresses[i] = ParseAddressMode(node->GetValue(addressNames[i]), modesOk);
        if (!modesOk) log->Error("pixel texture variable '%s' has invalid address mode.", name);
    }
    for (int i = 0; i < 3 && modesOk; ++i) {
        *filters[i] = ParseFilterMode(node->GetValue(filterNames[i]), modesOk);
        if (!modesOk) log->Error("pixel texture variable '%s' has invalid filter mode.", name);
    }
    ok = ok && modesOk;

    variable.defaultBitmap = nullptr;
    if (const char* source = node->GetValue("source")) {
        // The name is resolved while loading, and a name that finds no bitmap is an error. A
        // texture without a source just keeps null.
        variable.defaultBitmap = g_bitmapLookup ? g_bitmapLookup(source) : nullptr;
        if (!variable.defaultBitmap) {
            log->Error("pixel texture variable '%s' has invalid source.", name);
            ok = false;
        }
    }

    // Textures without a slot are left out of the slot check, so several of them can stand side by
    // side. Names must differ in either case.
    if (ok && variable.slot >= 0 && SlotTaken(description.pixelTextures, variable.slot)) {
        log->Error("%s '%s' has already used slot.", "pixel texture", name);
        ok = false;
    } else if (ok && NameTaken(description.pixelTextures, name)) {
        log->Error("%s with name '%s' already exists.", "pixel texture", name);
        ok = false;
    }
    return ok;
}

bool ShaderXMLReader::ReadPixelOutput() {
    DMArray* array = FindArray("pixel_output");
    if (!array) return true;
    bool ok = true;
    for (int i = 0; i < array->nodes.Count(); ++i) {
        const char* id = array->nodes[i]->GetValue("id");
        bool nodeOk = CheckId(id, "pixel output variable");
        if (nodeOk) {
            // The list holds plain strings without a name member, so NameTaken can't be used and
            // the scan is written out.
            for (int o = 0; o < description.pixelOutputs.Count(); ++o) {
                if (Same(description.pixelOutputs[o].text, id)) {
                    log->Error("%s with name '%s' already exists.", "pixel output", id);
                    nodeOk = false;
                    break;
                }
            }
        }
        if (nodeOk && ok) description.pixelOutputs.Push(BXString(id));
        ok = ok && nodeOk;
    }
    return ok;
}

// Tries the shared value types first and then the keywords that just buffers know. Unknown names
// end in a default descriptor, which ReadBufferNode tests with IsValid.
TypeDescriptor ShaderXMLReader::ParseBufferType(const char* text) {
    std::string name = text ? text : "";
    int32_t count = 1;
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0) {
        name.resize(name.size() - 2);
        // Unsized array: "FLOAT4[]" is looked up as FLOAT4 with count -1, while a name without
        // brackets has count 1 and so becomes no array.
        count = -1;
    }
    TypeDescriptor type = ParseValueType(name.c_str(), 0, count, true);
    if (type.IsValid()) return type;
    int32_t arraySize = count == 1 ? 0 : count;
    if (name == "INDEX") {
        // INDEX has the same base type and vector size as UINT3; the isIndexTriple flag is what
        // tells them apart.
        TypeDescriptor index(BASE_TYPE_UINT, 3, 0, arraySize, true);
        index.isIndexTriple = 1;
        return index;
    }
    if (int vectorSize = UintVectorSize(name.c_str())) return TypeDescriptor(BASE_TYPE_UINT, vectorSize, 0, arraySize, true);
    // IMAGE2D is accepted as a float type without vector or matrix size whose qualifiers word
    // carries the array marker; no target has a buffer form of its own for it yet.
    if (name == "IMAGE2D") return TypeDescriptor(BASE_TYPE_FLOAT, 0, count == -1 ? -1 : 0, 0, false);
    return TypeDescriptor();
}

bool ShaderXMLReader::ReadBuffers() {
    DMArray* array = FindArray("buffers");
    if (!array) return true;
    return ReadNodes(array, description.buffers, true,
                     [&](const DMNode* node, BufferVariable& v) { return ReadBufferNode(node, v); });
}

bool ShaderXMLReader::ReadBufferNode(const DMNode* node, BufferVariable& variable) {
    const char* id = node->GetValue("id");
    bool ok = CheckId(id, "buffer variable");
    variable.name.Set(OrUnknown(id));
    const char* name = variable.name.text;
    const char* slot = node->GetValue("slot");
    variable.slot = slot ? ParseDecimal(slot) : -1;
    // Unlike pixel textures, buffers must have a slot whatever the stages are, so the slot check
    // below never meets -1.
    if (variable.slot < 0) {
        log->Error("buffer variable '%s' has invalid slot.", name);
        ok = false;
    }
    variable.type = ParseBufferType(node->GetValue("type"));
    if (!variable.type.IsValid()) {
        log->Error("buffer variable '%s' has invalid type.", name);
        ok = false;
    }
    // Slot before name, so a node that repeats both gets one message, about the slot.
    if (ok && SlotTaken(description.buffers, variable.slot)) {
        log->Error("%s '%s' has already used slot.", "buffer", name);
        ok = false;
    } else if (ok && NameTaken(description.buffers, name)) {
        log->Error("%s with name '%s' already exists.", "buffer", name);
        ok = false;
    }
    return ok;
}

bool ShaderXMLReader::ReadImages() {
    DMArray* array = FindArray("images");
    if (!array) return true;
    return ReadNodes(array, description.images, true,
                     [&](const DMNode* node, ImageVariable& v) { return ReadImageNode(node, v); });
}

bool ShaderXMLReader::ReadImageNode(const DMNode* node, ImageVariable& variable) {
    const char* id = node->GetValue("id");
    bool ok = CheckId(id, "image variable");
    variable.name.Set(OrUnknown(id));
    // Built field by field. An imageKind of 0 stands for "2D"; anything else, a missing type
    // included, is marked 1 and refused just below.
    TypeDescriptor image;
    image.baseType = BASE_TYPE_IMAGE2D;
    image.vectorSize = 0;
    image.qualifiers = QUALIFIER_CONST;
    image.imageKind = Same(node->GetValue("type"), "2D") ? 0 : 1;
    variable.type = image;
    if (image.imageKind != 0) {
        log->Error("image variable '%s' has invalid type.", variable.name.text);
        ok = false;
    }
    if (ok && NameTaken(description.images, variable.name.text)) {
        log->Error("%s with name '%s' already exists.", "image", variable.name.text);
        ok = false;
    }
    return ok;
}

// Accepts the value types, then the UINT ones, and takes any other text as the name of a type from
// the shader code. A misspelt keyword such as "FLOT4" is therefore not caught here but passes as
// such a name.
TypeDescriptor ShaderXMLReader::ParseRayPayloadType(const char* text) {
    if (!text || !*text) return TypeDescriptor();
    TypeDescriptor type = ParseValueType(text, 0, 1, false);
    if (type.IsValid()) return type;
    if (int vectorSize = UintVectorSize(text)) return TypeDescriptor(BASE_TYPE_UINT, vectorSize, 0, 0, false);
    return TypeDescriptor(text, 0, 0);
}

bool ShaderXMLReader::ReadRayPayloads() {
    DMArray* array = FindArray("ray_payloads");
    if (!array) return true;
    bool ok = ReadNodes(array, description.rayPayloads, true,
                        [&](const DMNode* node, RayPayloadVariable& v) { return ReadRayPayloadNode(node, v); });
    if (!ok) return false;
    // Counted after the whole array has been read. More than one input is refused here; having
    // none is judged in ReadAll, where the stages are known.
    int inputs = 0;
    for (int i = 0; i < description.rayPayloads.Count(); ++i) inputs += description.rayPayloads[i].input ? 1 : 0;
    if (inputs > 1) {
        log->Error("only one input ray payload variable may be defined.");
        return false;
    }
    return true;
}

bool ShaderXMLReader::ReadRayPayloadNode(const DMNode* node, RayPayloadVariable& variable) {
    const char* id = node->GetValue("id");
    bool ok = CheckId(id, "ray payload variable");
    variable.name.Set(OrUnknown(id));
    const char* name = variable.name.text;
    const char* slot = node->GetValue("slot");
    variable.slot = slot ? ParseDecimal(slot) : -1;
    if (variable.slot < 0) {
        log->Error("ray payload variable '%s' has invalid slot.", name);
        ok = false;
    }
    variable.type = ParseRayPayloadType(node->GetValue("type"));
    // A type name from the file follows the same underscore rule as ids. A null name passes that
    // test.
    if (!variable.type.IsValid() || StartsWithUnderscore(variable.type.name)) {
        log->Error("ray payload variable '%s' has invalid type.", name);
        ok = false;
    }
    const char* input = node->GetValue("input");
    // Just these three spellings count as true. Other values, "True" for instance, mean no input
    // and give no error.
    variable.input = (Same(input, "1") || Same(input, "true") || Same(input, "TRUE")) ? 1 : 0;
    if (ok && SlotTaken(description.rayPayloads, variable.slot)) {
        log->Error("%s '%s' has already used slot.", "ray payload", name);
        ok = false;
    } else if (ok && NameTaken(description.rayPayloads, name)) {
        log->Error("%s with name '%s' already exists.", "ray payload", name);
        ok = false;
    }
    return ok;
}

bool ShaderXMLReader::ReadSources() {
    DMArray* array = FindArray("sources");
    if (!array) return true;
    return ReadSourceList(array, true);
}

// Shared by both kinds of load. The list is cleared first, so the sources of an earlier call are
// not mixed in.
bool ShaderXMLReader::ReadSourceList(DMArray* array, bool withCode) {
    // Must come before the loop, because ReadSource takes its start lines from this table.
    if (withCode && array->nodes.Count() > 0) ReadCDATALineNumbers();
    description.sources.Clear();
    description.sources.Reserve(0);
    bool ok = true;
    for (int i = 0; i < array->nodes.Count(); ++i) {
        ShaderSource source;
        // Messages count sources from 1.
        int number = i + 1;
        bool nodeOk = withCode ? ReadSource(array->nodes[i], number, source)
                               : ReadSourceType(array->nodes[i], number, source);
        if (!withCode) {
            source.file.Set("");
            source.code.Set("");
            source.line = 0;
        }
        // The source is compared with those already accepted, and just when everything so far was
        // good, so a bad source causes no follow-up messages about combinations.
        if (nodeOk && ok) {
            nodeOk = CheckSourceCombination(source);
            if (nodeOk) description.sources.Push(source);
        }
        ok = ok && nodeOk;
    }
    return ok;
}

// Also the first half of ReadSource, so type and target rules are the same with and without code.
// It adds to the shared stage mask as a side effect.
bool ShaderXMLReader::ReadSourceType(const DMNode* node, int number, ShaderSource& source) {
    bool ok = true;
    const char* type = node->GetValue("type");
    source.kind = SHADER_KIND_INVALID;
    for (int kind = 0; kind < SHADER_KIND_COUNT; ++kind)
        if (Same(type, GetShaderKindName(kind))) source.kind = kind;
    if (source.kind == SHADER_KIND_INVALID) {
        log->Error("shader source %i has invalid type.", number);
        ok = false;
    } else {
        // The two must agree for each source: a ray tracing kind without a group is refused, and
        // so is a vertex shader in a file that gives one.
        if (IsRayTracingKind(source.kind) != rayTracingGroupGiven) {
            log->Error("'ray_tracing_group' must be set in 'info' array for ray tracing shaders, and must not be set "
                       "for non ray tracing shaders.");
            ok = false;
        }
        description.stageMask |= 1u << source.kind;
    }
    source.targets = ParseTargetList(node->GetValue("target"));
    if (!source.targets) {
        log->Error("shader source %i has invalid target(s).", number);
        ok = false;
    }
    return ok;
}

bool ShaderXMLReader::ReadSource(const DMNode* node, int number, ShaderSource& source) {
    // Nodes and table entries match by position. When the table is shorter, for example because
    // the XML file could not be read, the line falls back to 1.
    source.line = number - 1 < lineTable.Count() ? lineTable[number - 1] : 1;
    bool ok = ReadSourceType(node, number, source);
    const char* file = node->GetValue("file");
    const char* cdata = node->GetValue("CDATA");
    // Exactly one of the two must be given; both and neither are separate errors further down.
    if (file && !cdata) {
        source.file = directory + file;
        if (!ReadTextFile(source.file.text, source.code)) {
            log->Error("failed to open or read shader source file '%s'.", source.file.text);
            ok = false;
        }
    } else if (cdata && !file) {
        source.file = path;
        const char* lineStart = cdata;
        const char* p = cdata;
        for (; *p; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            // Bytes above 127 count as blank here, so they don't end the skipping.
            if (c >= 33 && c <= 127) break;
            if (c == '\n') {
                ++source.line;
                lineStart = p + 1;
            }
        }
        // CDATA without any visible character gives empty code and no error.
        source.code.Set(*p ? lineStart : "");
    } else if (file && cdata) {
        log->Error("shader source %i defines both file and CDATA.", number);
        ok = false;
    } else {
        log->Error("shader source %i does not define source code.", number);
        ok = false;
    }
    return ok;
}

// Decides whether a source may join those already listed. The order in the file counts: a source
// for all targets may be followed by ones for particular targets, but a source for all targets
// after a particular one is refused as overlapping.
bool ShaderXMLReader::CheckSourceCombination(const ShaderSource& source) {
    for (int i = 0; i < description.sources.Count(); ++i) {
        const ShaderSource& listed = description.sources[i];
        if (listed.kind == source.kind) {
            const char* kindName = GetShaderKindName(source.kind);
            if (listed.targets == TARGET_ALL && source.targets == TARGET_ALL) {
                log->Error("multiple %s shader sources target all targets.", kindName);
                return false;
            }
            // Two sources of one kind are fine while their masks share no bit: masks 1 and 2 pass,
            // but 3 and 2 meet in bit 2 and fail.
            if (listed.targets != TARGET_ALL && (listed.targets & source.targets)) {
                log->Error("multiple %s shader sources target the same target.", kindName);
                return false;
            }
        }
        // Applies to the same kind as well as to different ones, so a ray tracing source has to be
        // the single source of its file.
        if (IsRayTracingKind(listed.kind) || IsRayTracingKind(source.kind)) {
            log->Error("incompatible shader types '%s' and '%s' in the same Shader XML.", GetShaderKindName(source.kind),
                       GetShaderKindName(listed.kind));
            return false;
        }
    }
    return true;
}

// Finds the line on which the CDATA of each source starts by scanning the raw file text. Entry i
// must belong to source node i, so commented-out nodes are skipped and nodes without CDATA still
// get an entry. If the file or the array isn't found, the table stays empty.
void ShaderXMLReader::ReadCDATALineNumbers() {
    lineTable.Clear();
    BXString text;
    if (!ReadTextFile(path.text, text) || !text.text) return;
    const std::string all(text.text);

    // A position is inside a comment when "-->" follows with no "<!--" before it. Matches come
    // in increasing order, so the next marks are cached.
    size_t nextClose = 0, nextOpen = 0;
    bool closeKnown = false, openKnown = false;
    auto insideComment = [&](size_t at) {
        // A mark is searched again only once the position has passed it. A search that found
        // nothing is not repeated, since nothing can turn up further on either.
        if (!closeKnown || (nextClose != std::string::npos && nextClose < at)) {
            nextClose = all.find("-->", at);
            closeKnown = true;
        }
        if (!openKnown || (nextOpen != std::string::npos && nextOpen < at)) {
            nextOpen = all.find("<!--", at);
            openKnown = true;
        }
        return nextClose != std::string::npos && (nextOpen == std::string::npos || nextOpen > nextClose);
    };
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };

    size_t start = std::string::npos;
    for (size_t at = all.find("<array"); at != std::string::npos; at = all.find("<array", at + 1)) {
        size_t p = at + 6;
        // A blank must follow, so a longer tag name such as "<arrays" is passed over.
        if (p >= all.size() || !isBlank(all[p])) continue;
        while (p < all.size() && isBlank(all[p])) ++p;
        // The position may equal the text length here, which compare allows and treats as no
        // match. The id has to be the first attribute, and its value must be in double quotes.
        if (all.compare(p, 2, "id") != 0) continue;
        p += 2;
        while (p < all.size() && isBlank(all[p])) ++p;
        if (p >= all.size() || all[p] != '=') continue;
        ++p;
        while (p < all.size() && isBlank(all[p])) ++p;
        if (all.compare(p, 9, "\"sources\"") != 0) continue;
        if (insideComment(at)) continue;
        start = p + 9;
        break;
    }
    if (start == std::string::npos) return;
    size_t end = all.find("</array", start);
    // An array that is not closed runs to the end of the text.
    if (end == std::string::npos) end = all.size();

    size_t lineCountedTo = 0;
    int32_t line = 1;
    auto lineOf = [&](size_t position) {
        // Continues from the last position and does not restart, so the newlines are counted once
        // over the whole scan. Positions must therefore be asked for in rising order.
        for (; lineCountedTo < position; ++lineCountedTo)
            if (all[lineCountedTo] == '\n') ++line;
        return line;
    };
    for (size_t node = all.find("<node", start); node != std::string::npos && node < end;
         node = all.find("<node", node + 1)) {
        if (insideComment(node)) continue;
        size_t nodeEnd = all.find("/>", node);
        if (nodeEnd == std::string::npos) nodeEnd = all.find("</node", node);
        size_t cdata = all.find("<![CDATA[", node);
        int32_t entry = 1;
        if (cdata != std::string::npos && (nodeEnd == std::string::npos || cdata < nodeEnd)) entry = lineOf(cdata);
        lineTable.Push(entry);
    }
}

// Reads XML text through a database that lives just for this call. The path is left as SetFile set
// it, so CDATA line numbers and relative files still refer to that path and not to the text passed
// in.
bool ShaderXMLReader::LoadFromMemory(const char* text, bool typesOnly) {
    int length = BXI_GetStringLength(text);
    auto reader = std::make_unique<XMLReader>();
    // Text of three characters or fewer is refused before the parser sees it.
    if (length <= 3 || !reader->OpenText(text, length)) {
        BXI_Popup(BX_LOG_WARNING, "XML database file loaded from memory is invalid!");
        return false;
    }
    DMDatabase temporary("FromMem");
    if (!temporary.ReadXMLBlocks(reader.get())) return false;
    DMDatabase* previous = database;
    database = &temporary;
    bool ok = ReadAll(typesOnly);
    // The old pointer must be put back whether or not the read succeeded, since the temporary
    // database is destroyed on return and the member would be left pointing to it.
    database = previous;
    return ok;
}

}  // namespace ShaderTool
