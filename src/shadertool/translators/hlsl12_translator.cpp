/*
 * Adds to the HLSL 11 text what Direct3D 12 needs: register spaces, a root signature for the Xbox
 * levels, and the ray-tracing stages. The payload table links the parts: it is filled when the
 * interface is prepared, and each entry records whether the function being written has declared
 * its payload yet. A function that traces is scanned before it is printed, so its payloads and ray
 * description stand ahead of its statements. A trace call expands to several statements, which is
 * why branches and loops have their own handling here. Helper functions are written only after the
 * body has shown that they are used.
 */
#include "shadertool/translators/hlsl12_translator.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ShaderTool {

namespace {

// Reads three 16-bit indices at an even byte offset, although Load2 needs an address divisible by
// four. It loads eight bytes from the aligned address and picks the halves that count. At offset 6
// the aligned address is 4, so bytes 4 to 11 are loaded: x is the upper half of the first word,
// and y and z are the two halves of the second. At offset 12 the address is aligned already and x
// starts in the lower half.
const char* const kLoadIndicesFunction =
    "uint3 _loadIndices(ByteAddressBuffer buffer, uint offset)\n{\n\tconst uint aligned_offset = offset & ~3;\n\tconst "
    "uint2 packed_indices = buffer.Load2(aligned_offset);\n\tuint3 indices;\n\n\tif (offset == aligned_offset)\n\t{\n\t\t"
    "indices.x = packed_indices.x & 0xFFFF;\n\t\tindices.y = packed_indices.x >> 16;\n\t\tindices.z = packed_indices.y & "
    "0xFFFF;\n\t}\n\telse\n\t{\n\t\tindices.x = packed_indices.x >> 16;\n\t\tindices.y = packed_indices.y & 0xFFFF;\n\t\t"
    "indices.z = packed_indices.y >> 16;\n\t}\n\n\treturn indices;\t\n}\n";

// The highest byte becomes x and the lowest w, each divided by 255: 0xFF000033 gives (1, 0, 0,
// 0.2).
const char* const kUnpackUnorm4ToFloat4Function =
    "float4 _unpackUnorm4ToFloat4(uint value)\n{\n\treturn float4\n\t(\n\t\tvalue >> 24,\n\t\t(value & 0xFF0000) >> "
    "16,\n\t\t(value & 0xFF00) >> 8,\n\t\tvalue & 0xFF\n\t) / 255.0f;\n}\n";

constexpr uint32_t kXboxLevels = HLSL12_XBOX_ONE | HLSL12_XBOX_SX;

const ListNode* Arguments(const CallNode& call) {
    if (call.children.Count() == 0 || !call.children[0] || call.children[0]->nodeClass != NODE_LIST) return nullptr;
    return static_cast<const ListNode*>(call.children[0]);
}

// Gives null when the call has no argument list or the list is too short, so callers can ask for
// any non-negative index without counting first.
const SyntaxNode* Argument(const CallNode& call, int index) {
    const ListNode* arguments = Arguments(call);
    return arguments && index < arguments->children.Count() ? arguments->children[index] : nullptr;
}

// The slot a trace names: its last argument, a literal, read in the base it is written in.
bool TraceSlot(const CallNode& call, int32_t* slot) {
    // A trace has nine arguments, so the slot is at index 8. Anything but a literal answers false,
    // because the payload has to be chosen while translating.
    const SyntaxNode* last = Argument(call, 8);
    if (!last || last->nodeClass != NODE_CONSTANT) return false;
    const char* text = static_cast<const ConstantNode*>(last)->text.text;
    if (!text) return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 follows the prefix: "16" is 16, "0x10" is 16 and "010" is 8. Parsing stops at the
    // first character that is not a digit, so a suffix as in "3u" is ignored.
    unsigned long long value = std::strtoull(text, &end, 0);
    // Refuses text with no digits and values that would not fit the signed slot; the caller's slot
    // is left untouched then.
    if (end == text || errno == ERANGE || value > INT32_MAX) return false;
    *slot = static_cast<int32_t>(value);
    return true;
}

// What a function body uses of the ray interface.
struct RayUse {
    // Set even if the slot of the trace can't be read, because the ray description is needed all
    // the same.
    bool traces = false;
    BXArray<BXString> payloadNames;  // ray_payloads members read or written
    // Like the names, the slots may repeat; both lists are only searched, never counted.
    BXArray<int32_t> tracedSlots;
};

// Collects the uses in one function by walking its whole tree. A call to another function adds
// only what its arguments use; the called body is not entered, since each function declares its
// own payloads.
void ScanRayUse(const SyntaxNode* node, RayUse& use) {
    if (!node) return;
    switch (node->nodeClass) {
        case NODE_LIST:
        case NODE_FUNCTION:
        case NODE_CALL: {
            // Functions and calls are read through ListNode too, which holds only as long as both
            // node types derive from it.
            const ListNode* list = static_cast<const ListNode*>(node);
            if (node->nodeClass == NODE_CALL) {
                const CallNode& call = *static_cast<const CallNode*>(node);
                int32_t slot = 0;
                if (call.isBuiltin && call.code == BUILTIN_TRACE) {
                    use.traces = true;
                    if (TraceSlot(call, &slot)) use.tracedSlots.Push(slot);
                }
            }
            for (int i = 0; i < list->children.Count(); ++i) ScanRayUse(list->children[i], use);
            break;
        }
        case NODE_LOOP: {
            const LoopNode* loop = static_cast<const LoopNode*>(node);
            ScanRayUse(loop->init, use);
            ScanRayUse(loop->condition, use);
            ScanRayUse(loop->step, use);
            ScanRayUse(loop->body, use);
            break;
        }
        case NODE_JUMP: ScanRayUse(static_cast<const JumpNode*>(node)->value, use); break;
        case NODE_OPERATOR: {
            const OperatorNode* op = static_cast<const OperatorNode*>(node);
            // Matches "ray_payloads.name" and stops there, as neither side has anything further to
            // collect. Other operators are searched on both sides.
            if (op->code == OPERATOR_MEMBER && op->left && op->left->nodeClass == NODE_VARIABLE && op->right &&
                op->right->nodeClass == NODE_VARIABLE &&
                BXI_IsSameString(static_cast<const VariableNode*>(op->left)->name.text, "ray_payloads")) {
                use.payloadNames.Push(static_cast<const VariableNode*>(op->right)->name);
                break;
            }
            ScanRayUse(op->left, use);
            ScanRayUse(op->right, use);
            break;
        }
        case NODE_SELECTION: {
            const SelectionNode* selection = static_cast<const SelectionNode*>(node);
            ScanRayUse(selection->condition, use);
            ScanRayUse(selection->thenBranch, use);
            ScanRayUse(selection->elseBranch, use);
            break;
        }
        default: break;
    }
}

// The second child of a function is its body, the first its parameter list. A function without a
// body gives null, which ScanRayUse accepts.
const ListNode* FunctionBody(const FunctionNode& function) {
    if (function.children.Count() < 2 || !function.children[1] || function.children[1]->nodeClass != NODE_LIST)
        return nullptr;
    return static_cast<const ListNode*>(function.children[1]);
}

const char* RayStageWord(int32_t kind) {
    switch (kind) {
        case SHADER_KIND_RCHIT: return "closesthit";
        case SHADER_KIND_RGEN: return "raygeneration";
        case SHADER_KIND_RMISS: return "miss";
        default: return "";
    }
}

const char* TextureKindSuffix(int32_t kind, bool cubeName) {
    switch (kind) {
        case TEXTURE_KIND_2D: return "2D";
        case TEXTURE_KIND_3D: return "3D";
        case TEXTURE_KIND_CUBE: return cubeName ? "Cube" : "";
        default: return "";
    }
}

}  // namespace

HLSL12Translator::HLSL12Translator(MessageLog* log) : HLSL11Translator(log) {
    // The root signature refers to constant buffers by number, so the registers must be written
    // out.
    explicitRegisters = true;
    // The first rename leads to an HLSL intrinsic. The other two lead to the helper functions at
    // the top, whose names must match these strings.
    AddRename("floatBitsToUint", "asuint");
    AddRename("loadIndices", "_loadIndices");
    AddRename("unpackUnorm4ToFloat4", "_unpackUnorm4ToFloat4");
}

HLSL12Translator::~HLSL12Translator() = default;

// Clears what belongs to a single shader. The payload table in particular points into the previous
// shader description and must not outlive it.
void HLSL12Translator::Reset() {
    HLSL11Translator::Reset();
    loadIndicesUsed = false;
    unpackUnorm4ToFloat4Used = false;
    rayDescriptionDeclared = false;
    payloadWrappersWritten = false;
    payloadTable.Clear();
    rootSignature.Set(nullptr);
}

// Must run after the body has been translated, because the two flags are set by the calls met
// there. Without such a call no helper is written.
void HLSL12Translator::WriteHeader() {
    if (loadIndicesUsed) header.AppendFormat("\n%s", kLoadIndicesFunction);
    if (unpackUnorm4ToFloat4Used) header.AppendFormat("\n%s", kUnpackUnorm4ToFloat4Function);
}

void HLSL12Translator::PrepareShaderInterface(const ShaderDescription& d) {
    HLSL11Translator::PrepareShaderInterface(d);
    payloadTable.Clear();
    for (int i = 0; i < d.rayPayloads.Count(); ++i) {
        PayloadEntry entry;
        // The entry keeps a pointer, not a copy, so the description must stay alive and unchanged
        // until translation is over.
        entry.payload = &d.rayPayloads[i];
        payloadTable.Push(entry);
    }
    if (!IsRayTracingKind(shaderKind)) return;
    // A buffer's texture register t0 in space slot + 1 is also that of the texture with its slot.
    for (int b = 0; b < d.buffers.Count(); ++b)
        for (int t = 0; t < d.pixelTextures.Count(); ++t)
            if (d.buffers[b].slot == d.pixelTextures[t].slot)
                Refuse("buffer '%s' and texture '%s' use the same slot %i.", d.buffers[b].name.text ? d.buffers[b].name.text : "",
                       d.pixelTextures[t].name.text ? d.pixelTextures[t].name.text : "", d.buffers[b].slot);
}

// Returns the first entry with the slot. The pointer leads into the table and is good only until
// the table changes.
HLSL12Translator::PayloadEntry* HLSL12Translator::FindPayloadBySlot(int32_t slot) {
    for (int i = 0; i < payloadTable.Count(); ++i)
        if (payloadTable[i].payload && payloadTable[i].payload->slot == slot) return &payloadTable[i];
    return nullptr;
}

// HLSL accepts only a structure as a ray payload. A struct payload keeps its own type, while a
// plain one, such as a float4 named color, gets the wrapper type "_Pay_color".
BXString HLSL12Translator::PayloadTypeName(const RayPayloadVariable& payload) {
    if (payload.type.baseType == BASE_TYPE_STRUCT) return TranslateTypeName(payload.type);
    return BXString::FromFormat("_Pay_%s", payload.name.text ? payload.name.text : "");
}

// Writes the declaration at most once per function and marks the entry. With terminated set it
// ends the statement and indents for the next one; without it the caller finishes the text, either
// as a parameter or with its own ";".
void HLSL12Translator::DeclarePayload(PayloadEntry& entry, bool terminated) {
    if (entry.declared || !entry.payload) return;
    BXString type = PayloadTypeName(*entry.payload);
    body.AppendFormat("%s _pay_%s", type.text ? type.text : "", entry.payload->name.text ? entry.payload->name.text : "");
    if (terminated) {
        body.Append(";\n");
        WriteIndent();
    }
    entry.declared = true;
}

BXString HLSL12Translator::TranslatePayloadName(const char* member) {
    for (int i = 0; i < payloadTable.Count(); ++i) {
        PayloadEntry& entry = payloadTable[i];
        if (!entry.payload || !BXI_IsSameString(entry.payload->name.text, member)) continue;
        // Does nothing in a body that WriteFunctionDeclarations has prepared. That order matters,
        // because a declaration written at this point would land inside the expression being
        // printed.
        DeclarePayload(entry, true);
        BXString name(member);
        // A wrapped payload is reached through the member that repeats its name. For a float4
        // named color the result is "color.color", which TranslateMemberAccess turns into
        // "_pay_color.color".
        if (entry.payload->type.baseType != BASE_TYPE_STRUCT) name.AppendFormat(".%s", member);
        return name;
    }
    return BXString(member);
}

// Takes the codes that the HLSL 11 form refuses before falling back to it. The renamed functions
// go straight to the base translator, since the fallback would refuse them.
void HLSL12Translator::TranslateFunctionCall(const CallNode& call) {
    if (call.isBuiltin) {
        switch (call.code) {
            case BUILTIN_FLOAT_BITS_TO_UINT: Translator::TranslateFunctionCall(call); return;
            case BUILTIN_LOAD_INDICES:
                loadIndicesUsed = true;
                Translator::TranslateFunctionCall(call);
                return;
            case BUILTIN_UNPACK_UNORM4_TO_FLOAT4:
                unpackUnorm4ToFloat4Used = true;
                Translator::TranslateFunctionCall(call);
                return;
            case BUILTIN_OBJECT_SPACE_TO_WORLD:
                // The matrix has three rows and four columns and stands on the left, so a
                // four-component vector gives a three-component result. The extra parentheses keep
                // an argument with operators in one piece.
                body.Append("mul(ObjectToWorld3x4(), (");
                TranslateNode(Argument(call, 0));
                body.Append("))");
                return;
            case BUILTIN_STORE_IMAGE:
                // HLSL has no store function for this; the call becomes an assignment to an
                // indexed texture, "image[position] = value".
                TranslateNode(Argument(call, 0));
                body.Append("[");
                TranslateNode(Argument(call, 1));
                body.Append("] = ");
                TranslateNode(Argument(call, 2));
                return;
            case BUILTIN_TRACE: TranslateTraceCall(call); return;
            default: break;
        }
    }
    TranslateFunctionCallHLSL11(call);
}

// Turns one call into a series of statements: four assignments fill the ray description from
// arguments 4 to 7, then TraceRay takes arguments 0 to 3 and the payload named by argument 8. The
// caller has indented the first line already, so each line written here ends by indenting the
// next. The closing ";" is left to the caller.
void HLSL12Translator::TranslateTraceCall(const CallNode& call) {
    auto line = [&](const char* text, int argument) {
        body.Append(text);
        TranslateNode(Argument(call, argument));
        body.Append(";\n");
        WriteIndent();
    };
    if (!rayDescriptionDeclared) {
        body.Append("RayDesc _ray_description;\n");
        WriteIndent();
        rayDescriptionDeclared = true;
    }
    line("_ray_description.Origin = ", 4);
    line("_ray_description.TMin = ", 5);
    line("_ray_description.Direction = ", 6);
    line("_ray_description.TMax = ", 7);
    // Stays -1 when the slot is not a readable literal, and the refusal then reports -1.
    int32_t slot = -1;
    PayloadEntry* entry = TraceSlot(call, &slot) ? FindPayloadBySlot(slot) : nullptr;
    if (!entry) {
        Refuse("no ray payload has slot %i.", slot);
    } else if (!entry->declared) {
        DeclarePayload(*entry, true);
    }
    body.Append("TraceRay(_acceleration_structure");
    for (int i = 0; i < 3; ++i) {
        body.Append(", ");
        TranslateNode(Argument(call, i));
    }
    // The fixed 0 is TraceRay's multiplier for the geometry index; the BXSL call has no argument
    // for it. Argument 3 follows as the miss shader index.
    body.Append(", 0, ");
    TranslateNode(Argument(call, 3));
    body.AppendFormat(", _ray_description, _pay_%s)", entry && entry->payload->name.text ? entry->payload->name.text : "");
}

// Recognises a trace that is the whole body of a branch or loop. Without braces, only the first of
// its several statements would belong to that branch or loop.
static bool IsBareTrace(const SyntaxNode* node) {
    return node && node->nodeClass == NODE_CALL && static_cast<const CallNode*>(node)->isBuiltin &&
           static_cast<const CallNode*>(node)->code == BUILTIN_TRACE;
}

// Supplies the braces for a bare trace and leaves every other body to the normal path. The deeper
// flag matters only on that path, as the braces bring their own indentation.
void HLSL12Translator::TranslateRayBody(const SyntaxNode* node, bool deeper) {
    if (!IsBareTrace(node)) {
        TranslateBody(node, deeper);
        return;
    }
    WriteIndent();
    body.Append("{\n");
    ++indent;
    TranslateStatement(node, true, true);
    --indent;
    WriteIndent();
    body.Append("}");
}

void HLSL12Translator::TranslateIfStatement(const SelectionNode& selection) {
    // If neither branch is a bare trace, the inherited form is enough. One such branch brings the
    // whole statement here, and TranslateRayBody then decides for each branch separately.
    if (!IsBareTrace(selection.thenBranch) && !IsBareTrace(selection.elseBranch)) {
        HLSL11Translator::TranslateIfStatement(selection);
        return;
    }
    body.Append("if (");
    TranslateCondition(selection.condition);
    body.Append(")\n");
    TranslateRayBody(selection.thenBranch, true);
    if (!selection.elseBranch) return;
    body.Append("\n");
    WriteIndent();
    // An "else if" stays on one line and is not indented further. A bare trace is a call node, not
    // a selection, so it always takes the other form and starts on a new line.
    const bool elseIf = selection.elseBranch->nodeClass == NODE_SELECTION;
    body.Append(elseIf ? "else " : "else\n");
    TranslateRayBody(selection.elseBranch, !elseIf);
}

void HLSL12Translator::TranslateLoop(const LoopNode& loop) {
    if (!IsBareTrace(loop.body)) {
        HLSL11Translator::TranslateLoop(loop);
        return;
    }
    // Only the order differs between the kinds: do-while writes its condition after the body, the
    // others write their header first.
    switch (loop.loopKind) {
        case LOOP_DO_WHILE:
            body.Append("do\n");
            TranslateRayBody(loop.body, true);
            WriteIndent();
            WriteWhileHeader(loop);
            break;
        case LOOP_FOR:
            WriteForHeader(loop);
            TranslateRayBody(loop.body, true);
            break;
        case LOOP_WHILE:
            WriteWhileHeader(loop);
            TranslateRayBody(loop.body, true);
            break;
        default: break;
    }
}

// Must run before the first statement of a function. It declares the payloads that the body names
// or traces into, in table order, and skips those declared already, such as the one in the entry
// signature. A blank line follows only if something was written.
void HLSL12Translator::WriteFunctionDeclarations(const FunctionNode& function) {
    RayUse use;
    ScanRayUse(FunctionBody(function), use);
    bool wrote = false;
    for (int i = 0; i < payloadTable.Count(); ++i) {
        PayloadEntry& entry = payloadTable[i];
        if (entry.declared || !entry.payload) continue;
        bool used = false;
        for (int n = 0; n < use.payloadNames.Count() && !used; ++n)
            used = BXI_IsSameString(use.payloadNames[n].text, entry.payload->name.text);
        // A payload that is traced into but never read by name still needs a variable, so the
        // slots are compared as well.
        for (int s = 0; s < use.tracedSlots.Count() && !used; ++s) used = use.tracedSlots[s] == entry.payload->slot;
        if (!used) continue;
        WriteIndent();
        DeclarePayload(entry, false);
        body.Append(";\n");
        wrote = true;
    }
    if (use.traces && !rayDescriptionDeclared) {
        WriteIndent();
        body.Append("RayDesc _ray_description;\n");
        rayDescriptionDeclared = true;
        wrote = true;
    }
    if (wrote) body.Append("\n");
}

// Writes the signature and braces itself, because the declarations have to go between the opening
// brace and the first statement.
void HLSL12Translator::WriteTracingFunction(const FunctionNode& function) {
    BXString returnType = TranslateQualifiedTypeName(function.type);
    body.AppendFormat("%s %s(", returnType.text ? returnType.text : "", function.name.text ? function.name.text : "");
    const ListNode* parameters = function.children.Count() > 0 && function.children[0] &&
                                   function.children[0]->nodeClass == NODE_LIST
                               ? static_cast<const ListNode*>(function.children[0])
                               : nullptr;
    for (int i = 0; parameters && i < parameters->children.Count(); ++i) {
        const SyntaxNode* parameter = parameters->children[i];
        if (!parameter || parameter->nodeClass != NODE_VARIABLE) continue;
        const VariableNode* variable = static_cast<const VariableNode*>(parameter);
        BXString type = TranslateQualifiedTypeName(variable->type);
        body.AppendFormat("%s%s %s", i > 0 ? ", " : "", type.text ? type.text : "", variable->name.text ? variable->name.text : "");
        // The array size follows the parameter name, as HLSL requires: "float4 colors[4]".
        if (variable->type.arraySize > 0) body.AppendFormat("[%i]", variable->type.arraySize);
    }
    body.Append(")\n");
    WriteIndent();
    body.Append("{\n");
    ++indent;
    // Payloads declared here are this function's own; the entry point's stay undeclared for it.
    BXArray<bool> declared;
    for (int i = 0; i < payloadTable.Count(); ++i) declared.Push(payloadTable[i].declared);
    WriteFunctionDeclarations(function);
    TranslateEntryBody(function);
    for (int i = 0; i < payloadTable.Count(); ++i) payloadTable[i].declared = declared[i];
    --indent;
    WriteIndent();
    body.Append("}");
}

void HLSL12Translator::TranslateFunctionDefinition(const FunctionNode& function) {
    // Each function needs its own ray description, so the flag starts afresh here and is not
    // restored afterwards as the payload flags are.
    rayDescriptionDeclared = false;
    // The wrapper structures go out once, ahead of the first function with a body, since
    // signatures and bodies after it use the type names. A prototype does not trigger them.
    if (function.isDefined && !payloadWrappersWritten) {
        for (int i = 0; i < payloadTable.Count(); ++i) {
            const RayPayloadVariable* payload = payloadTable[i].payload;
            if (!payload || payload->type.baseType == BASE_TYPE_STRUCT) continue;
            BXString type = TranslateTypeName(payload->type);
            const char* name = payload->name.text ? payload->name.text : "";
            body.AppendFormat("struct _Pay_%s\n{\n\t%s %s;\n};\n\n", name, type.text ? type.text : "", name);
        }
        payloadWrappersWritten = true;
    }
    if (function.isDefined && BXI_IsSameString(function.name.text, "main")) {
        WriteEntryPoint(function);
        return;
    }
    if (function.isDefined && IsRayTracingKind(shaderKind)) {
        RayUse use;
        // Only a function that traces needs the special form; the others are printed by the base
        // translator.
        ScanRayUse(FunctionBody(function), use);
        if (use.traces) {
            WriteTracingFunction(function);
            return;
        }
    }
    Translator::TranslateFunctionDefinition(function);
}

// A closest-hit shader with a float4 payload named color gets "void main(inout _Pay_color
// _pay_color, BuiltInTriangleIntersectionAttributes _hit_attributes)". A ray-generation shader has
// no parameters.
void HLSL12Translator::WriteRayEntrySignature() {
    body.Append("void main(");
    bool first = true;
    if (shaderKind == SHADER_KIND_RCHIT || shaderKind == SHADER_KIND_RMISS) {
        for (int i = 0; i < payloadTable.Count(); ++i) {
            if (!payloadTable[i].payload || !payloadTable[i].payload->input) continue;
            body.Append("inout ");
            // Marks the payload as declared, so that WriteFunctionDeclarations does not declare it
            // again as a local variable.
            DeclarePayload(payloadTable[i], false);
            first = false;
            // A ray stage receives a single payload, so the first one marked as input is taken and
            // the search ends.
            break;
        }
    }
    if (shaderKind == SHADER_KIND_RCHIT)
        body.AppendFormat("%sBuiltInTriangleIntersectionAttributes _hit_attributes", first ? "" : ", ");
    body.Append(")\n");
}

void HLSL12Translator::WriteEntryPoint(const FunctionNode& function) {
    // The same test in WriteInterfaceDeclarations puts the ROOT_SIGNATURE macro in the header; the
    // two must agree. The preprocessor guard hides the attribute from compilers for other
    // platforms.
    if (levelMask & kXboxLevels)
        body.Append("#if defined(__XBOX_ONE) || defined(__XBOX_SCARLETT)\n\n[RootSignature(ROOT_SIGNATURE)]\n\n#endif\n\n");
    if (!IsRayTracingKind(shaderKind)) {
        HLSL11Translator::WriteEntryPoint(function);
        return;
    }
    body.AppendFormat("[shader(\"%s\")]\n", RayStageWord(shaderKind));
    WriteRayEntrySignature();
    WriteIndent();
    body.Append("{\n");
    ++indent;
    // Comes after the signature, which may have declared the input payload, and before the body,
    // which relies on the declarations.
    WriteFunctionDeclarations(function);
    TranslateEntryBody(function);
    --indent;
    WriteIndent();
    body.Append("}");
}

bool HLSL12Translator::TranslateMemberAccess(const OperatorNode& node) {
    if (node.left && node.left->nodeClass == NODE_VARIABLE && node.right && node.right->nodeClass == NODE_VARIABLE &&
        BXI_IsSameString(static_cast<VariableNode*>(node.left)->name.text, "ray_payloads")) {
        BXString name = TranslatePayloadName(static_cast<VariableNode*>(node.right)->name.text);
        body.AppendFormat("_pay_%s", name.text ? name.text : "");
        return true;
    }
    return HLSL11Translator::TranslateMemberAccess(node);
}

// In the ray stages instance_id is the index of the instance in the scene, and instance_custom_id
// the number the application gave it. Names not in the table go on to the HLSL 11 inputs.
bool HLSL12Translator::TranslateInputMember(const char* member) {
    // The ray inputs exist in the ray stages only; a vertex shader's instance_id is SV_InstanceID.
    if (IsRayTracingKind(shaderKind)) {
        static const struct {
            const char* member;
            const char* text;
        } kRayInputs[] = {
            {"dispatch_id", "DispatchRaysIndex()"},
            {"dispatch_size", "DispatchRaysDimensions()"},
            {"hit_attribute", "_hit_attributes.barycentrics"},
            {"instance_custom_id", "InstanceID()"},
            {"instance_id", "InstanceIndex()"},
            {"primitive_id", "PrimitiveIndex()"},
            {"ray_length", "RayTCurrent()"},
            {"world_ray_direction", "WorldRayDirection()"},
            {"world_ray_origin", "WorldRayOrigin()"},
        };
        for (const auto& input : kRayInputs) {
            if (!std::strcmp(member, input.member)) {
                body.Append(input.text);
                return true;
            }
        }
    }
    return HLSL11Translator::TranslateInputMember(member);
}

bool HLSL12Translator::TranslateBufferName(const char* member) {
    body.AppendFormat("_buf_%s", member);
    return true;
}

bool HLSL12Translator::TranslateImageName(const char* member) {
    body.AppendFormat("_img_%s", member);
    return true;
}

void HLSL12Translator::BuildRootSignature(const ShaderDescription& d) {
    // Leaves the last string literal open. Each clause added later begins with the separator,
    // which closes that literal after a comma and opens a new one on the next line; the final
    // Append closes the last.
    rootSignature.Set(
        "#define ROOT_SIGNATURE \\\n\t\"RootFlags(\" \\\n\t\t\"ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |\" \\\n\t\t"
        "\"DENY_DOMAIN_SHADER_ROOT_ACCESS |\" \\\n\t\t\"DENY_GEOMETRY_SHADER_ROOT_ACCESS |\" \\\n\t\t"
        "\"DENY_HULL_SHADER_ROOT_ACCESS)");
    const char* const separator = ",\" \\\n\t\"";
    const char* const visibility = "visibility = SHADER_VISIBILITY_";
    // A vertex or pixel stage's constant buffer holds its own constants and then the general
    // ones; ray stages declare theirs apart.
    const int general = IsRayTracingKind(shaderKind) ? 0 : d.constants.constants.Count();
    if (d.vertexConstants.constants.Count() + general > 0)
        rootSignature.AppendFormat("%sCBV(b0, %s, %sVERTEX)", separator, "flags = DATA_STATIC", visibility);
    // The pixel shader declares its constant buffer at b1 whether or not there are vertex constants.
    if (d.pixelConstants.constants.Count() + general > 0)
        rootSignature.AppendFormat("%sCBV(b%i, %s, %sPIXEL)", separator, 1, "flags = DATA_STATIC", visibility);
    const int textures = d.pixelTextures.Count();
    if (textures > 0) {
        // Samplers get a table of their own because Direct3D 12 does not allow them in one table
        // with other descriptors. With three textures the tables cover s0 to s2 and t0 to t2, the
        // registers that WriteTextureDeclarations hands out.
        rootSignature.AppendFormat("%sDescriptorTable(Sampler(s0, numDescriptors = %i), %sPIXEL)", separator, textures,
                                   visibility);
        rootSignature.AppendFormat("%sDescriptorTable(SRV(t0, %s, numDescriptors = %i), %sPIXEL)", separator,
                                   "flags = DATA_STATIC_WHILE_SET_AT_EXECUTE", textures, visibility);
    }
    rootSignature.Append("\"\n");
}

void HLSL12Translator::WriteInterfaceDeclarations(const ShaderDescription& d) {
    if (levelMask & kXboxLevels) {
        BuildRootSignature(d);
        // Prepended, so the macro stands ahead of the declarations and of the entry point that
        // uses it.
        header.Prepend(rootSignature.text);
    }
    HLSL11Translator::WriteInterfaceDeclarations(d);
    if (IsRayTracingKind(shaderKind)) {
        if (!header.IsEmpty()) header.Append("\n");
        // The acceleration structure has t0 in space 0 to itself: buffers and textures of the ray
        // stages start at space 1, because they add one to their slot.
        header.Append("RaytracingAccelerationStructure _acceleration_structure : register(t0, space0);\n");
    }
}

void HLSL12Translator::WriteBufferDeclarations(const ShaderDescription& d) {
    if (d.buffers.Count() > 0 && !header.IsEmpty()) header.Append("\n");
    for (int i = 0; i < d.buffers.Count(); ++i) {
        const BufferVariable& buffer = d.buffers[i];
        BXString type;
        if (buffer.type.isIndexTriple) {
            // Index data is read as raw bytes, the parameter type that _loadIndices expects.
            type.Set("ByteAddressBuffer");
        } else {
            BXString element = TranslateTypeName(buffer.type);
            type.Format("Buffer<%s>", element.text ? element.text : "");
        }
        // Each buffer starts at t0 in a space of its own; slot 3 goes to space4. An array is
        // declared without a size and may take every register from t0 upwards, so it could not
        // share its space.
        header.AppendFormat("%s _buf_%s%s : register(t0, space%i);\n", type.text, buffer.name.text ? buffer.name.text : "",
                            buffer.type.arraySize != 0 ? "[]" : "", buffer.slot + 1);
    }
}

void HLSL12Translator::WriteRayTextureDeclarations(const ShaderDescription& d) {
    if (d.pixelTextures.Count() > 0 && !header.IsEmpty()) header.Append("\n");
    for (int i = 0; i < d.pixelTextures.Count(); ++i) {
        const PixelTextureVariable& texture = d.pixelTextures[i];
        BXString name(texture.name.text ? texture.name.text : "");
        if (texture.type.arraySize != 0) name.Append("[]");
        // The sampler uses the slot itself as its space and the texture the slot plus one. Slot 0
        // gives s0 in space0 and t0 in space1, because only the t registers have to leave space 0
        // free.
        header.AppendFormat("SamplerState _smp_%s : register(s0, space%i);\n", name.text, texture.slot);
        header.AppendFormat("Texture%s _tex_%s : register(t0, space%i);\n", TextureKindSuffix(texture.type.textureKind, true),
                            name.text, texture.slot + 1);
    }
}

void HLSL12Translator::WriteImageDeclarations(const ShaderDescription& d) {
    if (d.images.Count() > 0 && !header.IsEmpty()) header.Append("\n");
    for (int i = 0; i < d.images.Count(); ++i) {
        const ImageVariable& image = d.images[i];
        // Images are numbered by their position in the list, not by a slot, and share space 0, so
        // their order decides the registers u0, u1 and so on.
        header.AppendFormat("RWTexture%s<float4> _img_%s : register(u%i, space0);\n", image.type.imageKind == 0 ? "2D" : "",
                            image.name.text ? image.name.text : "", i);
    }
}

}  // namespace ShaderTool
