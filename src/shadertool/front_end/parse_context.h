// ParseContext: turns one preprocessed BXSL source into a syntax tree. It feeds the grammar
// from its tokenizer, owns every node made for the source, keeps the scopes with their
// variables and the maps of declared structures and functions.
//
// Rules:
// - Every node is made by a factory here and owned by the node list; Reset frees them all at
//   once (never recursively), so a tree of any shape is freed in one pass.
// - Errors are placed messages ("file(line:column) error: text") and parsing goes on; only the
//   parser's "syntax error" and "memory exhausted", and a tree nested deeper than
//   MAX_TREE_DEPTH, end the parse.
// - No shadowing: a name declared in any open scope cannot be declared again.
// - Maps iterate in declaration order.
// - Every expression is typed as it is reduced: operators against the signature table, calls
//   against the built-ins and user functions, with int -> float and int -> uint as the only
//   implicit conversions.
// - The Shader XML interface is reached through stage variables of fixed structure types
//   ("input", "output", "constants", "texture", "buffers", "images", "ray_payloads"). Pixel
//   inputs are read-only, like vertex inputs; general constants exist in ray stages only, the
//   only stages whose code gets them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/util/array.h"
#include "shadertool/descriptions/message_log.h"
#include "shadertool/descriptions/shader_description.h"
#include "shadertool/front_end/builtins.h"
#include "shadertool/front_end/operator_table.h"
#include "shadertool/front_end/syntax_tree.h"
#include "shadertool/front_end/tokenizer.h"

namespace ShaderTool {

// Deepest tree the front end accepts: sources nested 256 levels deep (parentheses, blocks,
// operator chains) parse, 300 do not.
constexpr int MAX_TREE_DEPTH = 280;

struct GrammarType {
    int32_t baseType = BASE_TYPE_INVALID;
    int32_t typeId = CODE_NO_CONSTRUCTOR;
    int32_t textureKind = TEXTURE_KIND_NONE;
    int32_t arraySize = 0;
    int32_t vectorSize = 1;
    int32_t matrixSize = 0;
    int32_t qualifier = 0;
    int32_t nameLength = 0;
    char name[TOKEN_MAX_LENGTH + 4] = {};
    bool inlineStruct = false;
    int32_t column = 0;
    int32_t line = 0;
};

struct StructMember {
    std::string name;
    GrammarType type;
    int32_t column = 0;
    int32_t line = 0;
};

TypeDescriptor ToTypeDescriptor(const GrammarType& type);
bool IsImplicitlyConvertible(int32_t targetBase, int32_t sourceBase);
bool TypesMatch(const TypeDescriptor& target, const TypeDescriptor& source, bool allowConversion, bool allowArrays);
// Swizzle letters on a vector type: invalid for bad letters; repeated is set when a letter repeats.
TypeDescriptor SwizzleType(const char* letters, const TypeDescriptor& vector, bool* repeated);
// The value of an integer literal in the base it is written in, clamped to int32.
int32_t TokenToInt(const Token& token);

// The grammar's semantic value: nodes and indices into the context's arenas.
struct GrammarValue {
    SyntaxNode* node;
    SyntaxNode* node2;
    int32_t index;  // token, grammar type or member list
    int32_t kind;   // operator kind, qualifier or array size
};

class ParseContext : public StructTypeTable {
public:
    explicit ParseContext(MessageLog* log);
    ~ParseContext() override;
    ParseContext(const ParseContext&) = delete;
    ParseContext& operator=(const ParseContext&) = delete;

    bool Parse(const ShaderDescription& description, const ShaderSource& source);
    void Reset();
    bool IsStructType(const char* name) const override;

    struct FunctionEntry {
        FunctionNode* declaration = nullptr;
        bool defined = false;
        bool referenced = false;
    };

    FunctionNode* currentFunction = nullptr;
    BuiltinFunctionTable builtins;
    VariableNode* dummyVariable = nullptr;
    MessageLog* log;
    OperatorSignatureTable operators;
    BXArray<SyntaxNode*> nodes;
    ListNode* root = nullptr;
    const ShaderDescription* description = nullptr;
    BXArray<VariableNode*> symbols;
    BXArray<int32_t> scopeCounts;
    Tokenizer tokenizer;
    int32_t shaderKind = SHADER_KIND_VERTEX;
    bool succeeded = true;

    // Declared functions and structures, in declaration order.
    const std::vector<std::string>& FunctionKeys() const { return functionOrder_; }
    const FunctionEntry* FindFunctionEntry(const std::string& key) const;
    const std::vector<std::pair<std::string, TypeDescriptor>>* FindStructMembers(const std::string& name) const;

    // Used by the grammar's actions.
    int NextToken(GrammarValue* value);
    void ReportSyntaxError(const char* message);
    void ReportError(int32_t column, int32_t line, const char* format, ...) BX_PRINTF_LIKE(4, 5);
    const Token& TokenAt(int index) const { return tokens_[static_cast<size_t>(index)]; }
    GrammarType& TypeAt(int index) { return types_[static_cast<size_t>(index)]; }
    int NewType(const GrammarType& type);
    int KeywordType(int token, int32_t base, int32_t id, int32_t vectorSize, int32_t matrixSize, int32_t textureKind);
    int UserType(int token);
    int IdentifierType(int token);
    std::vector<StructMember>& MembersAt(int index) { return memberLists_[static_cast<size_t>(index)]; }
    int NewMemberList();

    void PushScope();
    void PopScope();
    void AddSymbol(VariableNode* variable);
    VariableNode* FindSymbol(const char* name) const;
    void DeclareSymbol(VariableNode* variable);
    SyntaxNode* ReferenceVariable(int token);

    ListNode* NewListNode(int32_t code);
    FunctionNode* NewFunctionNode(uint32_t nodeClass, const char* name, int32_t column, int32_t line);
    CallNode* NewCallNode(int type, int token);
    ConstantNode* NewConstantNode(int32_t base, int token);
    OperatorNode* NewOperatorNode(int32_t kind, int token);
    SelectionNode* NewSelectionNode(SyntaxNode* condition, SyntaxNode* thenBranch, SyntaxNode* elseBranch);
    LoopNode* NewWhileLoopNode(int32_t loopKind, SyntaxNode* condition, SyntaxNode* body);
    LoopNode* NewForLoopNode(SyntaxNode* init, SyntaxNode* condition, SyntaxNode* step, SyntaxNode* body);
    JumpNode* NewJumpNode(int32_t code, SyntaxNode* value, int token);
    VariableNode* NewVariableNode(const TypeDescriptor& type, const char* name, int32_t column, int32_t line);

    // Tree building.
    void AppendChild(SyntaxNode* list, SyntaxNode* child);
    // Appends to a function's parameters or a call's arguments (its first child).
    void AppendArgument(SyntaxNode* function, SyntaxNode* argument);
    SyntaxNode* SetOperands(OperatorNode* node, SyntaxNode* left, SyntaxNode* right);
    SyntaxNode* SetMember(OperatorNode* node, SyntaxNode* base, int memberToken);
    void SetBraces(SyntaxNode* list);
    void SetRoot(ListNode* list) { root = list; }

    // Declarations.
    int DeclareStruct(int nameToken, int members);
    ListNode* NewStructDeclarationNode(int type);
    SyntaxNode* AddDeclarator(SyntaxNode* list, const TypeDescriptor& type, int nameToken, SyntaxNode* initializer,
                              int equalToken);
    void DeclareFunction(FunctionNode* prototype, bool definition);
    SyntaxNode* DeclareVariable(const TypeDescriptor& type, int nameToken, SyntaxNode* initializer, int equalToken);
    void BeginFunctionBody(FunctionNode* function);
    void EndFunctionBody() { currentFunction = nullptr; }
    void ReportLocalFunction(SyntaxNode* declaration);

    // Semantic checks: typing, conversions, declarations' rules.
    void CheckFunctionType(SyntaxNode* node, bool isFunction);
    void EndFunctionBodyChecked();
    void CheckReturn(JumpNode* jump);
    void CheckCondition(SyntaxNode* expression);
    void CheckPixelOnly(int token);
    void CheckArrayDeclaration(int type, SyntaxNode* list, int nameToken);
    SyntaxNode* CheckOperator(OperatorNode* node, SyntaxNode* left, SyntaxNode* right);
    bool ResolveOperator(OperatorNode* node, SyntaxNode* left, SyntaxNode* right, bool isAssignment, bool allowArrays);
    SyntaxNode* CheckMemberAccess(OperatorNode* node, SyntaxNode* base, int memberToken);
    TypeDescriptor MemberType(const SyntaxNode* base, const char* name, bool* repeated);
    SyntaxNode* CheckIndexing(OperatorNode* node, SyntaxNode* base, SyntaxNode* index);
    SyntaxNode* FinishCall(CallNode* call);
    void CheckCallArguments(CallNode* call, const ListNode* parameters);
    SyntaxNode* Convert(SyntaxNode* expression, const TypeDescriptor& target);
    void CheckFunctionDefinitions();

    // Stage structures: the Shader XML interface as structure types and stage variables.
    void DeclareStageStructures(const ShaderDescription& description);
    void DeclareMainVariables(int32_t column, int32_t line);

    BXArray<const char*> unsetOutputs;
    int32_t returnCount = 0;

private:
    void FreeNodes();
    void BeginSource(const ShaderDescription& description, const ShaderSource& source);
    template <typename T>
    T* Keep(T* node) {
        nodes.Push(node);
        return node;
    }
    void NoteDepth(SyntaxNode* parent, const SyntaxNode* child);
    using MemberTable = std::vector<std::pair<std::string, TypeDescriptor>>;
    MemberTable& StageStruct(const char* name);
    void AddStageVariable(const char* name, const char* structName, bool isConst);

    std::vector<Token> tokens_;
    std::vector<GrammarType> types_;
    std::vector<std::vector<StructMember>> memberLists_;
    std::unordered_map<std::string, FunctionEntry> functions_;
    std::vector<std::string> functionOrder_;
    std::unordered_map<std::string, std::vector<std::pair<std::string, TypeDescriptor>>> structs_;
    std::vector<std::string> structOrder_;
    bool tooDeep_ = false;
};

}  // namespace ShaderTool
