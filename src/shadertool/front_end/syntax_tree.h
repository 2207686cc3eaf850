// Syntax-tree nodes of checked BXSL, their code numbering and the type spellings.
//
// Rules:
// - Every node is made on the heap and owned by exactly one list: the parse context's node
//   list, or the built-in table for built-in declarations. Child pointers, operands and symbol
//   entries are borrowed; a variable node is shared by its declaration and every use.
// - A node owns its strings (name, literal text, signature key, its type's struct name) and
//   its children storage, never the children themselves.
#pragma once

#include <cstdint>
#include <string>

#include "base/util/array.h"
#include "base/util/strings.h"
#include "shadertool/descriptions/shader_types.h"

namespace ShaderTool {

enum NodeClass : uint32_t {
    NODE_LIST = 0,
    NODE_FUNCTION = 1,
    NODE_CALL = 2,
    NODE_LOOP = 3,
    NODE_JUMP = 4,
    NODE_CONSTANT = 5,
    NODE_OPERATOR = 6,
    NODE_SELECTION = 7,
    NODE_VARIABLE = 8,
};

// Codes 0-41 are OperatorKinds, 51-113 BuiltinFunctionIds.
enum NodeCode : int32_t {
    CODE_BREAK = 43,
    CODE_CONTINUE = 44,
    CODE_DISCARD = 45,
    CODE_RETURN = 46,
    CODE_USER_FUNCTION = 47,
    CODE_STATEMENT_LIST = 48,
    CODE_STRUCT_DECLARATION = 49,
    CODE_VARIABLE_DECLARATION = 50,
    CODE_NO_CONSTRUCTOR = 114,
};

enum BuiltinFunctionId : int32_t {
    BUILTIN_ABS = 51,
    BUILTIN_ACOS,
    BUILTIN_ALL,
    BUILTIN_ANY,
    BUILTIN_ASIN,
    BUILTIN_ATAN,
    BUILTIN_ATAN2,
    BUILTIN_FLOAT_BITS_TO_UINT,  // 58
    BUILTIN_CEIL,
    BUILTIN_CLAMP,
    BUILTIN_COS,
    BUILTIN_CROSS,
    BUILTIN_DEGREES,
    BUILTIN_DISTANCE,
    BUILTIN_DOT,
    BUILTIN_EXP,
    BUILTIN_EXP2,
    BUILTIN_FLOOR,
    BUILTIN_FRAC,
    BUILTIN_LENGTH,
    BUILTIN_LERP,
    BUILTIN_LOAD_INDICES,  // 72
    BUILTIN_LOG,
    BUILTIN_LOG2,
    BUILTIN_MAX,
    BUILTIN_MIN,
    BUILTIN_NORMALIZE,
    BUILTIN_OBJECT_SPACE_TO_WORLD,
    BUILTIN_POW,
    BUILTIN_RADIANS,
    BUILTIN_REFLECT,
    BUILTIN_RSQRT,
    BUILTIN_SAMPLE_TEXTURE,  // 83
    BUILTIN_SAMPLE_TEXTURE_GRAD,
    BUILTIN_SAMPLE_TEXTURE_LOD,
    BUILTIN_SAMPLE_TEXTURE_LOD_OFFSET,
    BUILTIN_SATURATE,
    BUILTIN_SIGN,
    BUILTIN_SIN,
    BUILTIN_SMOOTHSTEP,
    BUILTIN_SQRT,
    BUILTIN_STEP,
    BUILTIN_STORE_IMAGE,  // 93
    BUILTIN_TAN,
    BUILTIN_TRACE,
    BUILTIN_TRANSPOSE,
    BUILTIN_UNPACK_UNORM4_TO_FLOAT4,  // 97
    BUILTIN_BOOL,                     // 98: the constructors, bool ... uint4
    BUILTIN_FLOAT,
    BUILTIN_UINT4 = 113,
};

enum NodeFlags : uint32_t {
    NODE_FLAG_REPEATED_SWIZZLE = 1,
    NODE_FLAG_INITIALIZER = 2,
};

struct SyntaxNode {
    uint32_t flags = 0;
    int32_t column = 0;
    int32_t line = 0;
    uint32_t nodeClass;
    int32_t depth = 1;  // 1 + the deepest child or operand, kept as the tree is built

    explicit SyntaxNode(uint32_t nodeClass) : nodeClass(nodeClass) {}
    virtual ~SyntaxNode() = default;
    SyntaxNode(const SyntaxNode&) = delete;
    SyntaxNode& operator=(const SyntaxNode&) = delete;
};

struct ListNode : SyntaxNode {
    TypeDescriptor type;
    SyntaxNode* left = nullptr;
    SyntaxNode* right = nullptr;
    int32_t code = CODE_STATEMENT_LIST;
    BXArray<SyntaxNode*> children;
    BXString name;
    bool hasBraces = false;

    explicit ListNode(int32_t listCode, uint32_t nodeClass = NODE_LIST) : SyntaxNode(nodeClass), code(listCode) {}
};

struct FunctionNode : ListNode {
    BXString signatureKey;
    bool isBuiltin = false;
    bool isDefined = false;

    FunctionNode(int32_t functionCode, uint32_t nodeClass = NODE_FUNCTION) : ListNode(functionCode, nodeClass) {}
    // The parameter list (first child); null when there is none yet.
    ListNode* Parameters() const;
};

struct CallNode : FunctionNode {
    explicit CallNode(int32_t callCode) : FunctionNode(callCode, NODE_CALL) {}
};

enum LoopKind : int32_t { LOOP_DO_WHILE = 0, LOOP_FOR = 1, LOOP_WHILE = 2 };

struct LoopNode : SyntaxNode {
    SyntaxNode* body = nullptr;
    SyntaxNode* init = nullptr;
    SyntaxNode* step = nullptr;
    SyntaxNode* condition = nullptr;
    int32_t loopKind = LOOP_WHILE;
    LoopNode() : SyntaxNode(NODE_LOOP) {}
};

struct JumpNode : SyntaxNode {
    SyntaxNode* value = nullptr;
    int32_t code = CODE_RETURN;
    JumpNode() : SyntaxNode(NODE_JUMP) {}
};

struct ConstantNode : SyntaxNode {
    TypeDescriptor type;
    BXString text;
    ConstantNode() : SyntaxNode(NODE_CONSTANT) {}
};

struct OperatorNode : SyntaxNode {
    TypeDescriptor type;
    SyntaxNode* left = nullptr;
    SyntaxNode* right = nullptr;
    int32_t code = 0;
    OperatorNode() : SyntaxNode(NODE_OPERATOR) {}
};

struct SelectionNode : SyntaxNode {
    SyntaxNode* condition = nullptr;
    SyntaxNode* elseBranch = nullptr;
    SyntaxNode* thenBranch = nullptr;
    SelectionNode() : SyntaxNode(NODE_SELECTION) {}
};

struct VariableNode : SyntaxNode {
    TypeDescriptor type;
    BXString name;
    bool isXMLConstant = false;
    VariableNode() : SyntaxNode(NODE_VARIABLE) {}
};

// Type spellings: the short form of signature keys ("f3", "fx4", "b_u3[-1", "_S[4") and the
// long form of messages and constructor names ("float3", "float4x4", "S").
std::string GetTypeName(const TypeDescriptor& type, bool shortForm);
// The function's name, then a comma and the short type of each parameter ("main," without any).
std::string GetSignatureKey(const FunctionNode& function);

}  // namespace ShaderTool
