// The stage interface of a source: structure types built from its Shader XML description and
// the stage variables that reach them.
#include <cstring>

#include "shadertool/front_end/parse_context.h"

namespace ShaderTool {

namespace {

constexpr uint32_t kVersion2_2 = 0x20002;

// Takes the descriptor by value, so the description it came from keeps its own qualifiers.
TypeDescriptor Const(TypeDescriptor type) {
    type.qualifiers |= QUALIFIER_CONST;
    return type;
}

// Being const, members of these types can't be assigned to: CheckOperator refuses a left side
// whose type is const.
TypeDescriptor Builtin(BaseType base, int vectorSize) { return TypeDescriptor(base, vectorSize, QUALIFIER_CONST, 0, false); }

}  // namespace

// Creates the structure on first use and returns the same table afterwards. The name enters
// structOrder_ at creation alone, so the order list and the map have to be changed together.
ParseContext::MemberTable& ParseContext::StageStruct(const char* name) {
    auto found = structs_.find(name);
    if (found != structs_.end()) return found->second;
    structOrder_.push_back(name);
    return structs_[name];
}

// The variable holds just the structure's name, and members are looked up when one is selected, so
// it can be declared before the structure is filled. DeclareVariable would refuse a name such as
// "texture", hence the direct AddSymbol.
void ParseContext::AddStageVariable(const char* name, const char* structName, bool isConst) {
    AddSymbol(NewVariableNode(TypeDescriptor(structName, isConst ? QUALIFIER_CONST : 0, 0), name, 0, 0));
}

void ParseContext::DeclareStageStructures(const ShaderDescription& d) {
    // Created for each stage, even where a structure stays empty, so that the variables below have
    // a type to refer to and the order is the same everywhere.
    for (const char* name : {"_Buffers", "_Images", "_Input", "_Output", "_Texture"}) StageStruct(name);
    AddStageVariable("buffers", "_Buffers", true);
    AddStageVariable("images", "_Images", true);
    AddStageVariable("texture", "_Texture", true);
    // Strictly greater, so version 2.2 itself still takes the older path.
    bool newer = d.version > kVersion2_2;
    if (newer) {
        StageStruct("_Constants");
        AddStageVariable("constants", "_Constants", true);
    }

    auto addConstants = [&](const ConstantList& list) {
        for (int i = 0; i < list.constants.Count(); ++i) {
            const ConstantVariable& constant = list.constants[i];
            // Newer sources read a constant as a member of "constants". Older ones use its bare
            // name, so there each constant becomes a symbol of its own, marked as coming from the
            // XML.
            if (newer) {
                StageStruct("_Constants").emplace_back(constant.name.text, constant.type);
            } else {
                VariableNode* variable = NewVariableNode(constant.type, constant.name.text, 0, 0);
                variable->isXMLConstant = true;
                AddSymbol(variable);
            }
        }
    };
    // Shared by the pixel and ray tracing stages, so the latter also take their textures from
    // pixelTextures.
    auto addTextures = [&] {
        for (int i = 0; i < d.pixelTextures.Count(); ++i)
            StageStruct("_Texture").emplace_back(d.pixelTextures[i].name.text, d.pixelTextures[i].type);
    };
    auto addResources = [&] {
        for (int i = 0; i < d.buffers.Count(); ++i) StageStruct("_Buffers").emplace_back(d.buffers[i].name.text, d.buffers[i].type);
        for (int i = 0; i < d.images.Count(); ++i) StageStruct("_Images").emplace_back(d.images[i].name.text, d.images[i].type);
    };
    auto addRayInput = [&] {
        MemberTable& input = StageStruct("_Input");
        input.emplace_back("ray_length", Builtin(BASE_TYPE_FLOAT, 1));
        input.emplace_back("world_ray_direction", Builtin(BASE_TYPE_FLOAT, 3));
        input.emplace_back("world_ray_origin", Builtin(BASE_TYPE_FLOAT, 3));
    };

    switch (shaderKind) {
        case SHADER_KIND_VERTEX: {
            MemberTable& input = StageStruct("_Input");
            for (int i = 0; i < d.vertexInputs.Count(); ++i)
                input.emplace_back(d.vertexInputs[i].name.text, d.vertexInputs[i].type);
            input.emplace_back("instance_id", Builtin(BASE_TYPE_INT, 1));
            input.emplace_back("vertex_id", Builtin(BASE_TYPE_INT, 1));
            MemberTable& output = StageStruct("_Output");
            for (int i = 0; i < d.vertexOutputs.Count(); ++i) {
                output.emplace_back(d.vertexOutputs[i].name.text, d.vertexOutputs[i].type);
                // CheckOperator strikes a name off when the source assigns to that output, so the
                // names left over are outputs without an assignment. Pixel outputs are not tracked
                // this way.
                unsetOutputs.Push(d.vertexOutputs[i].name.text);
            }
            addConstants(d.vertexConstants);
            break;
        }
        case SHADER_KIND_PIXEL: {
            // What the vertex stage wrote is read-only here, as every target requires.
            MemberTable& input = StageStruct("_Input");
            for (int i = 0; i < d.vertexOutputs.Count(); ++i)
                input.emplace_back(d.vertexOutputs[i].name.text, Const(d.vertexOutputs[i].type));
            input.emplace_back("face_direction", Builtin(BASE_TYPE_FLOAT, 1));
            input.emplace_back("is_front_facing", Builtin(BASE_TYPE_BOOL, 1));
            // The fault lies in the description and not in the source, so there is no position to
            // give. The stage is still set up after it.
            if (d.pixelOutputs.Count() == 0) ReportError(0, 0, "at least one pixel output variable must be declared.");
            MemberTable& output = StageStruct("_Output");
            // The description gives names alone for these. Each becomes a float4 without
            // qualifiers, which leaves it writable.
            for (int i = 0; i < d.pixelOutputs.Count(); ++i)
                output.emplace_back(d.pixelOutputs[i].text, TypeDescriptor(BASE_TYPE_FLOAT, 4, 0, 0, false));
            addConstants(d.pixelConstants);
            addTextures();
            break;
        }
        case SHADER_KIND_RCHIT: {
            MemberTable& input = StageStruct("_Input");
            input.emplace_back("hit_attribute", Builtin(BASE_TYPE_FLOAT, 2));
            input.emplace_back("instance_custom_id", Builtin(BASE_TYPE_UINT, 1));
            input.emplace_back("primitive_id", Builtin(BASE_TYPE_UINT, 1));
            addRayInput();
            addTextures();
            addResources();
            break;
        }
        case SHADER_KIND_RGEN: {
            MemberTable& input = StageStruct("_Input");
            input.emplace_back("dispatch_id", Builtin(BASE_TYPE_UINT, 3));
            input.emplace_back("dispatch_size", Builtin(BASE_TYPE_UINT, 3));
            addTextures();
            addResources();
            break;
        }
        case SHADER_KIND_RMISS:
            addRayInput();
            addTextures();
            addResources();
            break;
        default: break;
    }
    // The general constants follow the stage's own in every stage (only descriptions newer
    // than 2.2 have them, so "_Constants" exists).
    if (newer)
        for (int i = 0; i < d.constants.constants.Count(); ++i)
            StageStruct("_Constants").emplace_back(d.constants.constants[i].name.text, d.constants.constants[i].type);
}

// Must run once the structures used by payloads are known, because a payload whose structure is
// missing is reported and left out. The other payloads are kept.
void ParseContext::DeclareMainVariables(int32_t column, int32_t line) {
    AddStageVariable("input", "_Input", true);
    // Const covers the variable as a whole; whether a member can be written depends on the
    // qualifiers of its own type.
    AddStageVariable("output", "_Output", true);
    if (!IsRayTracingKind(shaderKind) || !description) return;
    MemberTable payloads;
    for (int i = 0; i < description->rayPayloads.Count(); ++i) {
        const RayPayloadVariable& payload = description->rayPayloads[i];
        if (payload.type.baseType == BASE_TYPE_STRUCT && !IsStructType(payload.type.name)) {
            ReportError(column, line, "can not declare ray payload variable '%s' as its type '%s' is invalid.",
                        payload.name.text, payload.type.name ? payload.type.name : "");
            continue;
        }
        payloads.emplace_back(payload.name.text, payload.type);
    }
    // If the structure is already there, its first table stays and the name is not recorded twice.
    if (!structs_.count("_RayPayloads")) {
        structOrder_.push_back("_RayPayloads");
        structs_.emplace("_RayPayloads", std::move(payloads));
    }
    AddStageVariable("ray_payloads", "_RayPayloads", false);
}

}  // namespace ShaderTool
