// The printing every target shares: blocks with tab indentation and empty lines around wide
// statements, expressions exactly as the tree holds them (parentheses only where the source had
// them), calls, definitions, loops, conditionals, jumps, literals and declarations.
#include "shadertool/translators/translator.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shadertool/front_end/operator_table.h"

namespace ShaderTool {

// ---------------------------------------------------------------------------------------------
// ShaderText

ShaderText::~ShaderText() { std::free(data_); }

// The length leaves out the terminator, which is added here. Capacity starts at 256 and doubles
// until it fits: a request for 600 goes through 512 to 1024. On failure the old buffer and its
// text stay as they were.
bool ShaderText::Reserve(size_t length) {
    if (length + 1 <= capacity_) return true;
    size_t capacity = capacity_ ? capacity_ : 256;
    while (capacity < length + 1) capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (!grown) return false;
    data_ = grown;
    capacity_ = capacity;
    // A first allocation holds undefined bytes; with the terminator in place, the text is a valid
    // empty string even before anything is copied in.
    data_[length_] = '\0';
    return true;
}

// Null or empty text changes nothing, and when the buffer cannot grow the new text is dropped
// while the earlier text stays valid.
void ShaderText::Append(const char* text, size_t length) {
    if (!text || length == 0) return;
    if (!Reserve(length_ + length)) return;
    std::memmove(data_ + length_, text, length);
    length_ += length;
    data_[length_] = '\0';
}

void ShaderText::Append(const char* text) {
    if (text) Append(text, std::strlen(text));
}

void ShaderText::AppendChar(char c) {
    if (!Reserve(length_ + 1)) return;
    data_[length_++] = c;
    data_[length_] = '\0';
}

// Formats twice: the first pass writes nowhere and only measures, the second prints into the
// reserved space. The argument list needs a copy because the first pass uses it up.
void ShaderText::AppendFormat(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The measured length excludes the terminator, for which Reserve has made room. A formatting
    // error gives a negative count and appends nothing, like an empty result.
    if (needed > 0 && Reserve(length_ + static_cast<size_t>(needed))) {
        std::vsnprintf(data_ + length_, capacity_ - length_, format, again);
        length_ += static_cast<size_t>(needed);
    }
    va_end(again);
}

void ShaderText::Prepend(const char* text, size_t length) {
    if (!text || length == 0) return;
    if (!Reserve(length_ + length)) return;
    // Moving one byte more than the text carries the terminator along. The regions overlap, which
    // memmove permits and memcpy does not. On an unused buffer Reserve has already written the
    // terminator that is moved here.
    std::memmove(data_ + length, data_, length_ + 1);
    std::memmove(data_, text, length);
    length_ += length;
}

void ShaderText::Prepend(const char* text) {
    if (text) Prepend(text, std::strlen(text));
}

// Keeps the allocation, so the next shader can reuse its capacity; Free is the one that gives the
// memory back.
void ShaderText::Clear() {
    length_ = 0;
    if (data_) data_[0] = '\0';
}

// Resetting the pointer and both sizes leaves an ordinary empty text, so later appends allocate
// afresh and the destructor has nothing left to release.
void ShaderText::Free() {
    std::free(data_);
    data_ = nullptr;
    length_ = capacity_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Helpers

const TypeDescriptor* NodeType(const SyntaxNode* node) {
    // Gives a pointer into the node itself, valid as long as the node is. Loops, jumps and
    // selections have no type and give null, so callers must test the result.
    if (!node) return nullptr;
    switch (node->nodeClass) {
        case NODE_LIST:
        case NODE_FUNCTION:
        // Functions and calls are read through ListNode, which relies on both node types deriving
        // from it.
        case NODE_CALL: return &static_cast<const ListNode*>(node)->type;
        case NODE_CONSTANT: return &static_cast<const ConstantNode*>(node)->type;
        case NODE_OPERATOR: return &static_cast<const OperatorNode*>(node)->type;
        case NODE_VARIABLE: return &static_cast<const VariableNode*>(node)->type;
        default: return nullptr;
    }
}

// Covers the compound assignments as well as the plain operators, since x &= y needs the same
// target support as x & y.
bool IsBitwiseOperator(int32_t kind) {
    switch (kind) {
        case OPERATOR_BITWISE_NOT:
        case OPERATOR_ASSIGN_AND:
        case OPERATOR_ASSIGN_LEFT_SHIFT:
        case OPERATOR_ASSIGN_OR:
        case OPERATOR_ASSIGN_RIGHT_SHIFT:
        case OPERATOR_ASSIGN_XOR:
        case OPERATOR_BITWISE_AND:
        case OPERATOR_BITWISE_OR:
        case OPERATOR_BITWISE_XOR:
        case OPERATOR_LEFT_SHIFT:
        case OPERATOR_RIGHT_SHIFT: return true;
        default: return false;
    }
}

namespace {

bool IsListWithCode(const SyntaxNode* node, int32_t code) {
    return node && node->nodeClass == NODE_LIST && static_cast<const ListNode*>(node)->code == code;
}

const char* Safe(const BXString& text) { return text.text ? text.text : ""; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, reset, refusals, renames

Translator::Translator(MessageLog* messageLog) : log(messageLog) {}

// The rename records are created with new in AddRename and the list holds bare pointers, so they
// have to be deleted here.
Translator::~Translator() {
    body.Free();
    header.Free();
    renames.DeleteAll();
}

// Prepares for another shader. Only the state of a single translation is cleared; the renames, the
// log and the settings of the target stay, so they need not be set up again.
void Translator::Reset() {
    header.Clear();
    body.Clear();
    indent = 0;
    description = nullptr;
    target = 0;
    shaderKind = SHADER_KIND_INVALID;
    insideFunctionBody = false;
    ok = true;
}

// Marks the translation as failed without stopping it, so one run can report several problems. The
// flag is cleared even when there is no log, and here only Reset sets it again.
void Translator::Refuse(const char* format, ...) {
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* message = BXI_FormatTextV(buffer, format, args);
    va_end(args);
    // The finished message is passed as an argument, not as the format, so a percent sign inside
    // it is printed literally.
    if (log) log->Error("%s", message);
    // The formatter returns either the local buffer or, by the test here, a separate array that
    // must be deleted. The log call has to come first because it still reads the message.
    if (message != buffer) delete[] message;
    ok = false;
}

// A second rename of the same name replaces the value in place, so each name has one record and
// the latest target name counts.
void Translator::AddRename(const char* name, const char* targetName) {
    if (RenameRecord* record = renames.FindByName(name)) {
        record->value = targetName;
        return;
    }
    auto* record = new RenameRecord();
    record->name.Set(name);
    record->value = targetName;
    renames.Push(record);
}

const char* Translator::FindRename(const char* name) const {
    const RenameRecord* record = renames.FindByName(name);
    return record ? record->value : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Names

BXString Translator::TranslateFunctionName(const CallNode& call) {
    // Constructor calls are recognised by id and spelt like the type, so that a cast and a
    // declaration agree. The arithmetic needs the ids from BUILTIN_FLOAT to BUILTIN_UINT4 to stay
    // consecutive and in this order: four floats, three matrices, four ints, four uints.
    int32_t id = call.code;
    if (id == BUILTIN_BOOL) return TranslateTypeName(TypeDescriptor(BASE_TYPE_BOOL, 1, 0, 0, false));
    if (id >= BUILTIN_FLOAT && id <= BUILTIN_FLOAT + 3)
        return TranslateTypeName(TypeDescriptor(BASE_TYPE_FLOAT, id - BUILTIN_FLOAT + 1, 0, 0, false));
    // Offsets 4 to 6 stand for the square matrices of size 2 to 4: offset 5 gives 5 - 2 = 3, a 3x3
    // matrix.
    if (id >= BUILTIN_FLOAT + 4 && id <= BUILTIN_FLOAT + 6)
        return TranslateTypeName(TypeDescriptor(id - BUILTIN_FLOAT - 2, 0, 0, false));
    if (id >= BUILTIN_FLOAT + 7 && id <= BUILTIN_FLOAT + 10)
        return TranslateTypeName(TypeDescriptor(BASE_TYPE_INT, id - BUILTIN_FLOAT - 6, 0, 0, false));
    if (id >= BUILTIN_FLOAT + 11 && id <= BUILTIN_UINT4)
        return TranslateTypeName(TypeDescriptor(BASE_TYPE_UINT, id - BUILTIN_FLOAT - 10, 0, 0, false));
    // The other built-ins keep their BXSL name unless the target has registered a rename.
    const char* renamed = FindRename(call.name.text);
    return BXString(renamed ? renamed : Safe(call.name));
}

BXString Translator::TranslateTypeName(const TypeDescriptor& type) {
    const char* text = "";
    switch (type.baseType) {
        case BASE_TYPE_BOOL: text = "bool"; break;
        case BASE_TYPE_FLOAT: text = "float"; break;
        case BASE_TYPE_IMAGE2D: text = type.imageKind == 0 ? "Image2D" : ""; break;
        case BASE_TYPE_INT: text = "int"; break;
        case BASE_TYPE_STRUCT: text = type.name ? type.name : ""; break;
        case BASE_TYPE_TEXTURE:
            text = type.textureKind == TEXTURE_KIND_2D    ? "Texture2D"
                   : type.textureKind == TEXTURE_KIND_3D  ? "Texture3D"
                   : type.textureKind == TEXTURE_KIND_CUBE ? "TextureCube"
                                                           : "";
            break;
        case BASE_TYPE_UINT: text = "uint"; break;
        case BASE_TYPE_VOID: text = "void"; break;
        default: break;
    }
    BXString result(text);
    // Scalars have a vector size below 2 and get no suffix. Float with vector size 3 gives float3,
    // and with matrix size 4 float4x4; the vector size is tested first.
    if (type.vectorSize >= 2)
        result.AppendFormat("%i", type.vectorSize);
    else if (type.matrixSize > 0)
        result.AppendFormat("%ix%i", type.matrixSize, type.matrixSize);
    return result;
}

BXString Translator::TranslateQualifiedTypeName(const TypeDescriptor& type) {
    BXString name = TranslateTypeName(type);
    // Const is the one qualifier printed; the others carry no text here.
    if (!(type.qualifiers & QUALIFIER_CONST)) return name;
    BXString result("const ");
    result.Append(Safe(name));
    return result;
}

// ---------------------------------------------------------------------------------------------
// Slots that do nothing in the base

void Translator::WriteHeader() {}
void Translator::PrepareShaderInterface(const ShaderDescription&) {}
void Translator::WriteInterfaceDeclarations(const ShaderDescription&) {}

// The stage's own constants come first and the shared ones after them. The block writers print in
// list order, so this order also determines the layout of the constants in memory.
ConstantList StageConstants(const ConstantList& own, const ShaderDescription& description) {
    ConstantList all = own;
    for (int i = 0; i < description.constants.constants.Count(); ++i) all.constants.Push(description.constants.constants[i]);
    return all;
}

// ---------------------------------------------------------------------------------------------
// Blocks and statements

void Translator::WriteIndent() {
    for (int32_t i = 0; i < indent; ++i) body.AppendChar('\t');
}

// Decides whether a statement is set off by blank lines. Among variable declarations only arrays
// with an initializer count, since their values take several lines; a function prototype does not
// count, a definition does.
bool Translator::IsWide(const SyntaxNode* node) {
    if (!node) return false;
    switch (node->nodeClass) {
        case NODE_LIST: {
            const auto* list = static_cast<const ListNode*>(node);
            if (list->code == CODE_STATEMENT_LIST || list->code == CODE_STRUCT_DECLARATION) return true;
            if (list->code != CODE_VARIABLE_DECLARATION) return false;
            return list->type.arraySize != 0 && list->children.Count() > 0 && list->children[0] &&
                   list->children[0]->nodeClass == NODE_OPERATOR;
        }
        case NODE_FUNCTION: return static_cast<const FunctionNode*>(node)->isDefined;
        case NODE_LOOP:
        case NODE_SELECTION: return true;
        default: return false;
    }
}

// The central dispatch: every nested expression and statement comes back through here, so
// overrides in a target take effect at any depth. Null prints nothing, which lets callers hand
// over optional parts unchecked. Lists with other codes print nothing either; their owners walk
// them.
void Translator::TranslateNode(const SyntaxNode* node) {
    if (!node) return;
    switch (node->nodeClass) {
        case NODE_LIST: {
            const auto& list = *static_cast<const ListNode*>(node);
            if (list.code == CODE_STATEMENT_LIST)
                TranslateStatementList(list, true);
            else if (list.code == CODE_STRUCT_DECLARATION)
                TranslateStructDeclaration(list);
            else if (list.code == CODE_VARIABLE_DECLARATION)
                TranslateVariableDeclaration(list);
            break;
        }
        case NODE_FUNCTION: TranslateFunctionDefinition(*static_cast<const FunctionNode*>(node)); break;
        case NODE_CALL: TranslateFunctionCall(*static_cast<const CallNode*>(node)); break;
        case NODE_LOOP: TranslateLoop(*static_cast<const LoopNode*>(node)); break;
        case NODE_JUMP: TranslateJumpStatement(*static_cast<const JumpNode*>(node)); break;
        case NODE_CONSTANT: TranslateConstant(*static_cast<const ConstantNode*>(node)); break;
        case NODE_OPERATOR: TranslateOperator(*static_cast<const OperatorNode*>(node)); break;
        case NODE_SELECTION: TranslateIfStatement(*static_cast<const SelectionNode*>(node)); break;
        case NODE_VARIABLE: TranslateVariableReference(*static_cast<const VariableNode*>(node)); break;
        default: break;
    }
}

void Translator::TranslateStatementList(const ListNode& block, bool bracesWanted) {
    // Braces appear only if the caller allows them and the source block had them, so a bare list
    // of statements stays at the current indent.
    bool braces = bracesWanted && block.hasBraces;
    if (braces) {
        WriteIndent();
        body.Append("{\n");
        ++indent;
    }
    const SyntaxNode* previous = nullptr;
    for (int i = 0; i < block.children.Count(); ++i) {
        const SyntaxNode* child = block.children[i];
        // One blank line separates two neighbours if either is wide. For a declaration, a loop and
        // an assignment, that puts one before and one after the loop, and none before the first
        // statement.
        if (i > 0 && (IsWide(child) || IsWide(previous))) body.AppendChar('\n');
        // A nested block writes its own indent ahead of its brace, so indenting it here as well
        // would double the tabs.
        TranslateStatement(child, !IsListWithCode(child, CODE_STATEMENT_LIST), true);
        previous = child;
    }
    if (braces) {
        --indent;
        WriteIndent();
        // No newline follows the brace: whoever prints the enclosing statement ends the line, or
        // continues it.
        body.AppendChar('}');
    }
}

// Adds what an expression or declaration lacks to be a statement. Loops, selections, blocks and
// defined functions bring their own ending and get no semicolon.
void Translator::TranslateStatement(const SyntaxNode* node, bool indentFirst, bool newlineAfter) {
    if (indentFirst) WriteIndent();
    TranslateNode(node);
    if (node) {
        bool semicolon = false;
        switch (node->nodeClass) {
            case NODE_CALL:
            case NODE_JUMP:
            case NODE_CONSTANT:
            case NODE_OPERATOR:
            case NODE_VARIABLE: semicolon = true; break;
            case NODE_LIST: {
                int32_t code = static_cast<const ListNode*>(node)->code;
                semicolon = code == CODE_STRUCT_DECLARATION || code == CODE_VARIABLE_DECLARATION;
                break;
            }
            // A prototype stops after its parameter list and needs the semicolon; a definition
            // ends with its block.
            case NODE_FUNCTION: semicolon = !static_cast<const FunctionNode*>(node)->isDefined; break;
            default: break;
        }
        if (semicolon) body.AppendChar(';');
    }
    if (newlineAfter) body.AppendChar('\n');
}

// Prints the body of a loop or a branch and leaves the line open, so the caller can add a newline,
// an else or a while. The second parameter asks for one more indent level for a body that is a
// single statement.
void Translator::TranslateBody(const SyntaxNode* node, bool deeper) {
    if (!node) return;
    if (node->nodeClass == NODE_LIST) {
        const auto& list = *static_cast<const ListNode*>(node);
        if (list.code == CODE_STRUCT_DECLARATION || list.code == CODE_VARIABLE_DECLARATION) {
            // A declaration standing alone as a body gets braces, so that it is a complete
            // statement with its own scope in every target.
            WriteIndent();
            body.Append("{\n");
            ++indent;
            TranslateStatement(node, true, true);
            --indent;
            WriteIndent();
            body.AppendChar('}');
            return;
        }
        // A block is printed at the indent of its if or loop, as its braces belong on that level;
        // only its contents go deeper.
        TranslateNode(node);
        return;
    }
    if (deeper) ++indent;
    // Without the deeper level the statement is not indented either. That is what places a nested
    // if on the same line as the else before it.
    TranslateStatement(node, deeper, false);
    if (deeper) --indent;
}

void Translator::TranslateRoot(const ListNode& root) {
    if (root.code == CODE_STATEMENT_LIST)
        TranslateStatementList(root, true);
    else if (root.code == CODE_STRUCT_DECLARATION)
        TranslateStructDeclaration(root);
    else if (root.code == CODE_VARIABLE_DECLARATION)
        TranslateVariableDeclaration(root);
}

// Puts the declarations in front of the body with an empty line between them, which leaves the
// complete shader in the body. The header is not cleared, so a second call would insert it again.
void Translator::JoinHeaderAndBody() {
    if (header.IsEmpty()) return;
    header.AppendChar('\n');
    body.Prepend(header.Text(), header.Length());
}

// ---------------------------------------------------------------------------------------------
// Functions and calls

void Translator::TranslateFunctionDefinition(const FunctionNode& function) {
    // The opening line is the same for a prototype and a definition. A defined function also
    // prints its block, which is the second child; the first child holds the parameters.
    BXString returnType = TranslateQualifiedTypeName(function.type);
    body.AppendFormat("%s %s(", Safe(returnType), Safe(function.name));
    const SyntaxNode* parameters = function.children.Count() > 0 ? function.children[0] : nullptr;
    if (parameters && parameters->nodeClass == NODE_LIST) {
        const auto& list = *static_cast<const ListNode*>(parameters);
        for (int i = 0; i < list.children.Count(); ++i) {
            const SyntaxNode* parameter = list.children[i];
            if (!parameter || parameter->nodeClass != NODE_VARIABLE) continue;
            const auto& variable = *static_cast<const VariableNode*>(parameter);
            BXString type = TranslateQualifiedTypeName(variable.type);
            body.AppendFormat("%s%s %s", i > 0 ? ", " : "", Safe(type), Safe(variable.name));
            // Array sizes follow the name in these C-like languages, so they cannot be part of the
            // type text.
            if (variable.type.arraySize != 0) body.AppendFormat("[%i]", variable.type.arraySize);
        }
    }
    body.AppendChar(')');
    if (!function.isDefined) return;
    body.AppendChar('\n');
    // The flag is set only while the block is printed, so code run from there can tell a local
    // declaration from a global one.
    insideFunctionBody = true;
    const SyntaxNode* block = function.children.Count() > 1 ? function.children[1] : nullptr;
    if (IsListWithCode(block, CODE_STATEMENT_LIST))
        TranslateStatementList(*static_cast<const ListNode*>(block), true);
    insideFunctionBody = false;
}

// Built-in names go through TranslateFunctionName, where type constructors and renames apply. The
// shader's own functions keep the name of their definition, even if a rename exists for the same
// word.
void Translator::TranslateFunctionCall(const CallNode& call) {
    if (call.isBuiltin) {
        BXString name = TranslateFunctionName(call);
        body.AppendFormat("%s(", Safe(name));
    } else {
        body.AppendFormat("%s(", Safe(call.name));
    }
    const SyntaxNode* arguments = call.children.Count() > 0 ? call.children[0] : nullptr;
    if (arguments && arguments->nodeClass == NODE_LIST) {
        const auto& list = *static_cast<const ListNode*>(arguments);
        for (int i = 0; i < list.children.Count(); ++i) {
            if (i > 0) body.Append(", ");
            TranslateNode(list.children[i]);
        }
    }
    body.AppendChar(')');
}

// ---------------------------------------------------------------------------------------------
// Expressions

void Translator::RefuseBitwise(const OperatorNode& node) {
    // The operator has its text in the body already when it is refused. Each bit-wise operator in
    // an expression is visited and so reports an error of its own.
    if (!bitwiseAllowed && IsBitwiseOperator(node.code)) Refuse("bit-wise operations are not supported.");
}

// No parentheses are added for precedence: those in the source are operator nodes themselves and
// print their own pair. Code that places an operand inside a new expression therefore has to add
// its own.
void Translator::TranslateOperator(const OperatorNode& node) {
    const char* text = GetOperatorName(node.code);
    switch (node.code) {
        case OPERATOR_BITWISE_NOT:
        case OPERATOR_LOGICAL_NOT:
        case OPERATOR_NEGATE:
        case OPERATOR_UNARY_PLUS:
        case OPERATOR_PREFIX_DECREMENT:
        case OPERATOR_PREFIX_INCREMENT:
            body.Append(text);
            TranslateNode(node.left);
            break;
        case OPERATOR_POSTFIX_DECREMENT:
        case OPERATOR_POSTFIX_INCREMENT:
            TranslateNode(node.left);
            body.Append(text);
            break;
        case OPERATOR_PARENTHESES:
            body.AppendChar('(');
            TranslateNode(node.left);
            body.AppendChar(')');
            break;
        case OPERATOR_INDEX:
            TranslateNode(node.left);
            body.AppendChar('[');
            TranslateNode(node.right);
            body.AppendChar(']');
            break;
        case OPERATOR_MEMBER:
            TranslateNode(node.left);
            body.AppendChar('.');
            TranslateNode(node.right);
            break;
        // All remaining operators, assignments included, are binary and print with a space on
        // either side.
        default:
            TranslateNode(node.left);
            body.AppendFormat(" %s ", text);
            TranslateNode(node.right);
            break;
    }
    RefuseBitwise(node);
}

// Prints the literal's stored text instead of its value, so no digits are lost or reformatted.
void Translator::TranslateConstant(const ConstantNode& constant) { body.Append(Safe(constant.text)); }

void Translator::TranslateVariableReference(const VariableNode& variable) {
    // The prefix must match the one the constant declarations use; it also keeps a shader constant
    // apart from a local variable of the same name.
    if (variable.isXMLConstant) body.Append("_const_");
    body.Append(Safe(variable.name));
}

// ---------------------------------------------------------------------------------------------
// Control flow

void Translator::TranslateCondition(const SyntaxNode* condition) {
    const TypeDescriptor* type = NodeType(condition);
    // For targets that do not turn integers into conditions by themselves, a scalar int n prints
    // as bool(n). A list is left alone, because a declaration inside a condition cannot stand in a
    // conversion; vectors and arrays are excluded too. A missing condition has no type and prints
    // nothing.
    bool wrap = integerConditionsNeedBool && type && condition->nodeClass != NODE_LIST &&
                (type->baseType == BASE_TYPE_INT || type->baseType == BASE_TYPE_UINT) && type->vectorSize <= 1 &&
                type->arraySize == 0;
    if (wrap) body.Append("bool(");
    TranslateNode(condition);
    if (wrap) body.AppendChar(')');
}

void Translator::TranslateIfStatement(const SelectionNode& selection) {
    body.Append("if (");
    TranslateCondition(selection.condition);
    body.Append(")\n");
    TranslateBody(selection.thenBranch, true);
    if (!selection.elseBranch) return;
    // The then branch leaves its line open, so it is closed here, but only if an else follows;
    // otherwise the enclosing statement ends it.
    body.AppendChar('\n');
    WriteIndent();
    // An if directly under an else continues the same line and keeps the indent, so a long else-if
    // chain does not drift to the right.
    bool elseIf = selection.elseBranch->nodeClass == NODE_SELECTION;
    body.Append(elseIf ? "else " : "else\n");
    TranslateBody(selection.elseBranch, !elseIf);
}

void Translator::TranslateLoop(const LoopNode& loop) {
    switch (loop.loopKind) {
        case LOOP_DO_WHILE:
            body.Append("do\n");
            TranslateBody(loop.body, true);
            WriteIndent();
            WriteWhileHeader(loop);
            break;
        case LOOP_FOR:
            WriteForHeader(loop);
            TranslateBody(loop.body, true);
            break;
        case LOOP_WHILE:
            WriteWhileHeader(loop);
            TranslateBody(loop.body, true);
            break;
        default: break;
    }
}

// The three parts go through TranslateNode and not TranslateStatement, which would add indents and
// semicolons of its own. Absent parts leave their place empty, giving "for (; ; )".
void Translator::WriteForHeader(const LoopNode& loop) {
    body.Append("for (");
    TranslateNode(loop.init);
    body.Append("; ");
    TranslateCondition(loop.condition);
    body.Append("; ");
    TranslateNode(loop.step);
    body.Append(")\n");
}

// Serves both loop forms. For do-while it first ends the line the body left open, and it writes
// the closing semicolon itself, as TranslateStatement adds none after a loop.
void Translator::WriteWhileHeader(const LoopNode& loop) {
    bool doWhile = loop.loopKind == LOOP_DO_WHILE;
    if (doWhile) {
        body.AppendChar('\n');
        WriteIndent();
    }
    body.Append("while (");
    TranslateCondition(loop.condition);
    body.Append(doWhile ? ");" : ")\n");
}

// The keyword comes from the operator name table, looked up by the jump's code. A return without a
// value prints the word alone; TranslateStatement supplies the semicolon.
void Translator::TranslateJumpStatement(const JumpNode& jump) {
    body.Append(GetOperatorName(jump.code));
    if (jump.value) {
        body.AppendChar(' ');
        TranslateNode(jump.value);
    }
}

// ---------------------------------------------------------------------------------------------
// Declarations

void Translator::TranslateStructDeclaration(const ListNode& declaration) {
    BXString name = TranslateTypeName(declaration.type);
    body.AppendFormat("%sstruct %s\n", (declaration.type.qualifiers & QUALIFIER_CONST) ? "const " : "", Safe(name));
    // The caller has indented the first line only, so the braces need their own indent. The final
    // brace stays without a semicolon, which TranslateStatement adds.
    WriteIndent();
    body.Append("{\n");
    ++indent;
    for (int i = 0; i < declaration.children.Count(); ++i) {
        const SyntaxNode* member = declaration.children[i];
        if (!member || member->nodeClass != NODE_VARIABLE) continue;
        const auto& variable = *static_cast<const VariableNode*>(member);
        WriteIndent();
        BXString type = TranslateQualifiedTypeName(variable.type);
        body.AppendFormat("%s %s;\n", Safe(type), Safe(variable.name));
    }
    --indent;
    WriteIndent();
    body.AppendChar('}');
}

// The type is printed once and the declarators follow, separated by commas. A declarator with a
// value is an assignment node, so "int a, b = 2" needs no special case here.
void Translator::TranslateVariableDeclaration(const ListNode& declaration) {
    BXString type = TranslateQualifiedTypeName(declaration.type);
    body.AppendFormat("%s ", Safe(type));
    if (declaration.type.arraySize != 0) {
        WriteArraySize(declaration);
        return;
    }
    for (int i = 0; i < declaration.children.Count(); ++i) {
        if (i > 0) body.Append(", ");
        TranslateNode(declaration.children[i]);
    }
}

// In the tree an initialized array is an assignment with the name on its left. The size must come
// between name and values, so the node is taken apart: name, size, then the list. A two-element w
// prints as "w[2]" followed by its braces.
void Translator::WriteArraySize(const ListNode& declaration) {
    if (declaration.children.Count() == 0) return;
    const SyntaxNode* first = declaration.children[0];
    const OperatorNode* initializer =
        first && first->nodeClass == NODE_OPERATOR ? static_cast<const OperatorNode*>(first) : nullptr;
    TranslateNode(initializer ? initializer->left : first);
    body.AppendFormat("[%i]", declaration.type.arraySize);
    if (initializer) TranslateInitializerList(*initializer);
}

// Writes one value per line, one level deeper. The comma goes in front of each later value, so
// none trails after the last one.
void Translator::WriteInitializerElements(const OperatorNode& initializer) {
    ++indent;
    const SyntaxNode* items = initializer.right;
    if (items && items->nodeClass == NODE_LIST) {
        const auto& list = *static_cast<const ListNode*>(items);
        for (int i = 0; i < list.children.Count(); ++i) {
            if (i > 0) body.Append(",\n");
            WriteIndent();
            TranslateNode(list.children[i]);
        }
    }
    body.AppendChar('\n');
    --indent;
}

// The braces line up with the declaration's own indent. The line is left open after the closing
// brace for the semicolon of the statement.
void Translator::TranslateInitializerList(const OperatorNode& initializer) {
    body.Append(" =\n");
    WriteIndent();
    body.Append("{\n");
    WriteInitializerElements(initializer);
    WriteIndent();
    body.AppendChar('}');
}

}  // namespace ShaderTool
