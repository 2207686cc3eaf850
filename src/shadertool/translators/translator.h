// Translator: the base of the target translators. It turns one checked syntax tree, one
// shader stage at a time, into source text of one target language.
//
// Rules:
// - Every construct is printed by one virtual slot; a target overrides only what differs
//   (type and function names, the stage interface, the entry point, the preamble). The slot
//   order below is the class's contract with the targets: append, never reorder.
// - The body text receives the statements; the header text the interface and the preamble,
//   written after the body (what they need is collected while the body is printed) and put in
//   front of it by JoinHeaderAndBody.
// - A construct the target cannot express is refused: "Error: <message>" in the message log,
//   both log flags set, ok cleared, and printing goes on so that one run reports every refusal.
// - The tree and the description are read, never changed. Nodes may be null (optional parts of
//   loops, jumps and ifs): null prints nothing.
// - Texts grow amortised (ShaderText): a translation appends tens of thousands of pieces.
// - Not thread-safe: a translator belongs to the one translation context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/util/array.h"
#include "base/util/strings.h"
#include "shadertool/descriptions/message_log.h"
#include "shadertool/descriptions/shader_description.h"
#include "shadertool/front_end/syntax_tree.h"

namespace ShaderTool {

// A growable text: appends copy only the appended bytes; storage grows by doubling and is kept
// by Clear for the next translation.
class ShaderText {
public:
    ShaderText() = default;
    ~ShaderText();
    ShaderText(const ShaderText&) = delete;
    ShaderText& operator=(const ShaderText&) = delete;

    void Append(const char* text);
    void Append(const char* text, size_t length);
    void Append(const ShaderText& other) { Append(other.Text(), other.length_); }
    void AppendChar(char c);
    void AppendFormat(const char* format, ...) BX_PRINTF_LIKE(2, 3);
    // Puts text in front of the current text.
    void Prepend(const char* text, size_t length);
    void Prepend(const char* text);
    // Empties the text and keeps the storage.
    void Clear();
    // Empties the text and frees the storage.
    void Free();

    const char* Text() const { return data_ ? data_ : ""; }
    size_t Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    BXString ToString() const { return BXString(Text()); }

private:
    bool Reserve(size_t length);

    char* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
};

// One entry of a translator's rename map: a BXSL built-in function name and its target name.
struct RenameRecord {
    BXString name;
    const char* value = nullptr;  // a constant text, not owned
};

// The constants a vertex or pixel stage declares: its own, then the description's general
// constants, in this order (the order of "_Constants" in the parse context).
ConstantList StageConstants(const ConstantList& own, const ShaderDescription& description);

class Translator {
public:
    explicit Translator(MessageLog* log);
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // Slots 0 to 20, in slot order.
    virtual ~Translator();
    virtual void Reset();
    virtual BXString TranslateFunctionName(const CallNode& call);
    virtual BXString TranslateTypeName(const TypeDescriptor& type);
    virtual void WriteHeader();
    virtual void PrepareShaderInterface(const ShaderDescription& description);
    virtual void TranslateInitializerList(const OperatorNode& initializer);
    virtual void TranslateFunctionCall(const CallNode& call);
    virtual void TranslateFunctionDefinition(const FunctionNode& function);
    virtual void TranslateLoop(const LoopNode& loop);
    virtual void TranslateJumpStatement(const JumpNode& jump);
    virtual void TranslateConstant(const ConstantNode& constant);
    virtual void TranslateOperator(const OperatorNode& node);
    virtual void TranslateIfStatement(const SelectionNode& selection);
    virtual void WriteInterfaceDeclarations(const ShaderDescription& description);
    virtual void TranslateStructDeclaration(const ListNode& declaration);
    virtual void TranslateVariableReference(const VariableNode& variable);
    virtual void WriteForHeader(const LoopNode& loop);
    virtual void TranslateVariableDeclaration(const ListNode& declaration);
    virtual void WriteArraySize(const ListNode& declaration);
    virtual void WriteWhileHeader(const LoopNode& loop);

    // Printing shared by the slots and the targets.
    void TranslateNode(const SyntaxNode* node);
    void TranslateStatementList(const ListNode& block, bool bracesWanted);
    void TranslateStatement(const SyntaxNode* node, bool indentFirst, bool newlineAfter);
    void TranslateBody(const SyntaxNode* node, bool deeper);
    BXString TranslateQualifiedTypeName(const TypeDescriptor& type);
    void WriteIndent();
    // The elements of an array initialiser, one a line at indent + 1, with ",\n" between them and
    // a line break after the last; the indent is restored.
    void WriteInitializerElements(const OperatorNode& initializer);

    // Prints the root of a parsed source into the body, by the root's code.
    void TranslateRoot(const ListNode& root);
    // The end of a translation: a non-empty header gets a line break, and the body becomes
    // the header followed by the body.
    void JoinHeaderAndBody();

    // The refusal protocol: message to the log as an error, ok cleared.
    void Refuse(const char* format, ...) BX_PRINTF_LIKE(2, 3);
    // Adds or replaces a rename; target is a constant text.
    void AddRename(const char* name, const char* target);
    // The target name of a built-in function, null when the map does not have it.
    const char* FindRename(const char* name) const;

    // Fields, in the order the translators rely on.
    BXArray<RenameRecord*> renames;
    ShaderText header;
    MessageLog* log;  // not owned
    ShaderText body;
    int32_t indent = 0;
    const ShaderDescription* description = nullptr;  // not owned; set by the driver
    uint32_t levelMask = 0;
    uint32_t target = 0;
    int32_t shaderKind = SHADER_KIND_INVALID;
    uint32_t descriptionVersion = 0;
    bool bitwiseAllowed = false;
    bool insideFunctionBody = false;
    bool ok = true;

protected:
    // Whether a statement of the block gets an empty line around it.
    static bool IsWide(const SyntaxNode* node);
    void RefuseBitwise(const OperatorNode& node);
    // The condition of an if or a loop; an int or uint scalar is written bool(x) where the
    // target reads only bool conditions.
    void TranslateCondition(const SyntaxNode* condition);

    bool integerConditionsNeedBool = false;  // set by targets without integer conditions
};

// The node's type record, or null for nodes without a type (loops, jumps, ifs).
const TypeDescriptor* NodeType(const SyntaxNode* node);
// The bit-wise operators and assignments ("%" and "%=" are not among them).
bool IsBitwiseOperator(int32_t kind);

// A new translator for one target bit, built on the log; null for any other value and for
// targets without a translator in this build.
Translator* CreateTranslator(uint32_t target, MessageLog* log);

}  // namespace ShaderTool
