/*
 * Drives one source through the tokenizer and the grammar and supplies the node factories, scopes
 * and declaration tables that the grammar's actions build the tree with. Parse clears the last
 * source's state, registers built-ins and stage structures, runs the parser and then makes the
 * checks that need the whole source. Tokens, grammar types and member lists sit in growing vectors
 * and are passed around by index, since a reference into one may dangle after the next push.
 * Tables and the tree hold plain pointers to nodes that the node list owns, so they are valid only
 * until the next Reset. Trees grow from the leaves up, and each join updates the parent's depth.
 */
#include "shadertool/front_end/parse_context.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace ShaderTool {

// Returns zero on success; Parse counts any other result as a failed parse and skips the final
// checks.
int ParseBXSL(ParseContext* pc);
// Translates a tokenizer code into the grammar's own numbering; NextToken passes its result
// through here.
int BXSLTokenKind(int code);

namespace {

// Reads the type from whichever node class carries one. Null and node classes without a type, such
// as jumps and loops, give nullptr, so callers must test the result.
const TypeDescriptor* TypeOf(const SyntaxNode* node) {
    if (!node) return nullptr;
    switch (node->nodeClass) {
        case NODE_LIST:
        case NODE_FUNCTION:
        case NODE_CALL: return &static_cast<const ListNode*>(node)->type;
        case NODE_CONSTANT: return &static_cast<const ConstantNode*>(node)->type;
        case NODE_OPERATOR: return &static_cast<const OperatorNode*>(node)->type;
        case NODE_VARIABLE: return &static_cast<const VariableNode*>(node)->type;
        default: return nullptr;
    }
}

}  // namespace

// Picks the descriptor form in a fixed order: structure by name, texture by kind, then numeric.
// The structure and texture tests come first because their vector and matrix sizes carry no
// meaning. Qualifier and array size are not carried over for a texture.
TypeDescriptor ToTypeDescriptor(const GrammarType& type) {
    if (type.baseType == BASE_TYPE_STRUCT) return TypeDescriptor(type.name, type.qualifier, type.arraySize);
    if (type.baseType == BASE_TYPE_TEXTURE) {
        TypeDescriptor texture(static_cast<TextureKind>(type.textureKind), 0);
        return texture;
    }
    // A matrix size of 0 marks a scalar or vector, so float3 arrives here with vectorSize 3; a
    // positive size selects the matrix form, which ignores baseType.
    if (type.matrixSize <= 0)
        return TypeDescriptor(static_cast<BaseType>(type.baseType), type.vectorSize, type.qualifier, type.arraySize, false);
    return TypeDescriptor(type.matrixSize, type.qualifier, type.arraySize, false);
}

int32_t TokenToInt(const Token& token) {
    // Read in the literal's own base, so that 0x10 and 010 size arrays as every target reads them.
    const char* p = token.text;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // A lone "0" also lands here and still yields 0. In this base the digits 8 and 9 end the
        // number, so "010" gives 8.
        base = 8;
    }
    int64_t value = 0;
    for (; *p; ++p) {
        // Anything that is not a hex digit becomes 99, above every base, so a suffix such as the u
        // in "12u" stops the loop at 12.
        int digit = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10 : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10 : 99;
        if (digit >= base) break;
        // Clamping at each step keeps value * base + digit far inside 64 bits however long the
        // literal is: 0xFFFFFFFF ends as 2147483647.
        value = std::min<int64_t>(value * base + digit, INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

// The signature table is filled once here, and Reset leaves it alone. The first scope is the
// global one, so AddSymbol has a counter to raise from the start.
ParseContext::ParseContext(MessageLog* log) : log(log), tokenizer(log, this) {
    operators.Fill();
    PushScope();
}

ParseContext::~ParseContext() { FreeNodes(); }

// Deletes by walking the flat list, not the tree. Nodes can have several parents, because
// ReferenceVariable returns the declaration's own node for each use, so freeing through the
// children would delete some of them twice.
void ParseContext::FreeNodes() {
    for (int i = 0; i < nodes.Count(); ++i) delete nodes[i];
    nodes.Clear();
}

// Brings the context back to its freshly built state, except for the operator table and the
// general built-ins, which serve every source. Everything that points at nodes is emptied along
// with the nodes; the log is not touched.
void ParseContext::Reset() {
    currentFunction = nullptr;
    builtins.ClearList(builtins.stage);
    dummyVariable = nullptr;
    functions_.clear();
    functionOrder_.clear();
    root = nullptr;
    description = nullptr;
    symbols.Clear();
    scopeCounts.Clear();
    // Clearing scopeCounts removed the global scope too, so it has to be opened again before
    // anything is declared.
    PushScope();
    FreeNodes();
    structs_.clear();
    structOrder_.clear();
    tokenizer.Reset();
    unsetOutputs.Clear();
    returnCount = 0;
    succeeded = true;
    tokens_.clear();
    types_.clear();
    memberLists_.clear();
    tooDeep_ = false;
}

// Reset must come first, since it would wipe the stage built-ins, the dummy variable and the
// tokenizer input set up below.
void ParseContext::BeginSource(const ShaderDescription& sourceDescription, const ShaderSource& source) {
    Reset();
    builtins.AddStageBuiltins(source.kind);
    for (BXArray<FunctionNode*>* list : {&builtins.general, &builtins.stage}) {
        for (int i = 0; i < list->Count(); ++i) {
            FunctionNode* declaration = (*list)[i];
            std::string key = declaration->signatureKey.text ? declaration->signatureKey.text : "";
            // The key joins the order list only when the map took it, which keeps the two in step.
            // General built-ins go first, so they win over a stage built-in with the same key.
            if (functions_.emplace(key, FunctionEntry{declaration, false, false}).second) functionOrder_.push_back(key);
        }
    }
    // It is not added to the symbols, so looking up a name in the source cannot find it.
    dummyVariable = NewVariableNode(TypeDescriptor(BASE_TYPE_INT, 1, QUALIFIER_CONST, 0, false), "_dummy", 0, 0);
    // Only the address is kept, so the caller's description must outlive any use of this pointer.
    description = &sourceDescription;
    tokenizer.SetInput(source, false);
    shaderKind = source.kind;
}

// Returns the outcome of this source alone. If the log had already failed and this source parses
// cleanly, the result is true while log->failed is true again afterwards.
bool ParseContext::Parse(const ShaderDescription& sourceDescription, const ShaderSource& source) {
    // Errors the tokenizer reports (a too long token, a bad literal) go straight to the log:
    // any error of this parse fails it, whatever the log held before.
    const bool failedBefore = log->failed;
    log->failed = false;
    BeginSource(sourceDescription, source);
    // Comes before the parser runs, so that the source can refer to the stage structures.
    DeclareStageStructures(sourceDescription);
    if (ParseBXSL(this) != 0) {
        succeeded = false;
    } else {
        CheckFunctionDefinitions();
        for (int i = 0; i < unsetOutputs.Count(); ++i) ReportError(0, 0, "vertex shader output '%s' is not set.", unsetOutputs[i]);
    }
    if (log->failed) succeeded = false;
    log->failed = log->failed || failedBefore;
    return succeeded;
}

bool ParseContext::IsStructType(const char* name) const { return name && structs_.count(name) > 0; }

// Null when the key is unknown. The pointer stays valid while more functions are declared, because
// the map does not move its elements, but not past Reset.
const ParseContext::FunctionEntry* ParseContext::FindFunctionEntry(const std::string& key) const {
    auto found = functions_.find(key);
    return found == functions_.end() ? nullptr : &found->second;
}

// Null for an unknown structure; like a function entry, the result survives later declarations and
// ends with Reset.
const std::vector<std::pair<std::string, TypeDescriptor>>* ParseContext::FindStructMembers(const std::string& name) const {
    auto found = structs_.find(name);
    return found == structs_.end() ? nullptr : &found->second;
}

// Stores every token, so that actions can reach its text and position later through the index in
// the semantic value. The token is stored even when the parse is being ended.
int ParseContext::NextToken(GrammarValue* value) {
    Token token;
    token.code = TOKEN_NONE;
    tokenizer.NextToken(token);
    tokens_.push_back(token);
    *value = GrammarValue{};
    value->index = static_cast<int32_t>(tokens_.size() - 1);
    // A tree that grew too deep ends the parse at the next token, without a second message.
    if (tooDeep_) return BXSLTokenKind(1);
    return BXSLTokenKind(token.code);
}

// Ending the parse for depth makes the parser complain as well; that message is dropped because
// NoteDepth has already reported the real cause.
void ParseContext::ReportSyntaxError(const char* message) {
    succeeded = false;
    if (tooDeep_) return;
    log->PlacedError(tokenizer.fileName.text, tokenizer.tokenLine, tokenizer.tokenColumn, message);
}

// Takes column before line, the reverse of PlacedError. Text beyond 511 characters is cut. The
// file name is the tokenizer's current one, whatever position is passed.
void ParseContext::ReportError(int32_t column, int32_t line, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    log->PlacedError(tokenizer.fileName.text, line, column, message);
    succeeded = false;
}

int ParseContext::NewType(const GrammarType& type) {
    types_.push_back(type);
    return static_cast<int>(types_.size() - 1);
}

// Records the token's position with the type, so that later messages can point at it. The result
// is an index; a reference from TypeAt must be taken again after another type is added.
int ParseContext::KeywordType(int token, int32_t base, int32_t id, int32_t vectorSize, int32_t matrixSize,
                              int32_t textureKind) {
    GrammarType type;
    type.baseType = base;
    type.typeId = id;
    type.vectorSize = vectorSize;
    type.matrixSize = matrixSize;
    type.textureKind = textureKind;
    type.column = TokenAt(token).column;
    type.line = TokenAt(token).line;
    return NewType(type);
}

int ParseContext::UserType(int token) {
    int index = KeywordType(token, BASE_TYPE_STRUCT, CODE_NO_CONSTRUCTOR, 0, 0, TEXTURE_KIND_NONE);
    GrammarType& type = TypeAt(index);
    // One byte more than the length is copied to bring the terminator along; the name buffer is
    // sized from TOKEN_MAX_LENGTH to hold it.
    std::memcpy(type.name, TokenAt(token).text, static_cast<size_t>(TokenAt(token).length) + 1);
    type.nameLength = TokenAt(token).length;
    return index;
}

// Keeps a bare name whose meaning is still open. The invalid base type is the mark by which
// NewCallNode tells a call of a named function from a type constructor.
int ParseContext::IdentifierType(int token) {
    int index = KeywordType(token, BASE_TYPE_INVALID, CODE_NO_CONSTRUCTOR, 1, 0, TEXTURE_KIND_NONE);
    GrammarType& type = TypeAt(index);
    std::memcpy(type.name, TokenAt(token).text, static_cast<size_t>(TokenAt(token).length) + 1);
    type.nameLength = TokenAt(token).length;
    return index;
}

int ParseContext::NewMemberList() {
    memberLists_.emplace_back();
    return static_cast<int>(memberLists_.size() - 1);
}

void ParseContext::PushScope() { scopeCounts.Push(0); }

// Drops as many symbols as were added since the matching PushScope. Only the table entries go; the
// nodes stay alive for the tree. An unmatched call does nothing.
void ParseContext::PopScope() {
    if (scopeCounts.Count() == 0) return;
    int32_t count = scopeCounts[scopeCounts.Count() - 1];
    for (int32_t i = 0; i < count && symbols.Count() > 0; ++i) symbols.Pop();
    scopeCounts.Pop();
}

// Makes no check for duplicates; DeclareSymbol does that. The count of the innermost scope must
// rise with each push, or PopScope would leave the symbol visible.
void ParseContext::AddSymbol(VariableNode* variable) {
    symbols.Push(variable);
    if (scopeCounts.Count() > 0) ++scopeCounts[scopeCounts.Count() - 1];
}

// Searches all open scopes from the outermost. The direction does not matter for names that came
// through DeclareSymbol, as it refuses one that is already visible.
VariableNode* ParseContext::FindSymbol(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < symbols.Count(); ++i)
        if (symbols[i]->name.text && std::strcmp(symbols[i]->name.text, name) == 0) return symbols[i];
    return nullptr;
}

// Unnamed variables, such as a parameter without a name, are skipped silently. On a clash the
// first declaration stays in force.
void ParseContext::DeclareSymbol(VariableNode* variable) {
    if (!variable || !variable->name.text || !variable->name.text[0]) return;
    if (FindSymbol(variable->name.text)) {
        ReportError(variable->column, variable->line, "symbol '%s' already has a declaration.", variable->name.text);
        return;
    }
    AddSymbol(variable);
}

SyntaxNode* ParseContext::ReferenceVariable(int token) {
    const Token& t = TokenAt(token);
    if (VariableNode* variable = FindSymbol(t.text)) return variable;
    ReportError(t.column, t.line, "undeclared identifier '%s'.", t.text);
    // A nameless placeholder keeps the expression whole, so that parsing can go on after the
    // error.
    return NewVariableNode(TypeDescriptor(), "", 0, 0);
}

ListNode* ParseContext::NewListNode(int32_t code) { return Keep(new ListNode(code)); }

FunctionNode* ParseContext::NewFunctionNode(uint32_t nodeClass, const char* name, int32_t column, int32_t line) {
    FunctionNode* function = nodeClass == NODE_CALL ? Keep(new CallNode(CODE_USER_FUNCTION))
                                                    : Keep(new FunctionNode(CODE_USER_FUNCTION));
    function->name.Set(name ? name : "");
    function->column = column;
    function->line = line;
    // The first child is always the list of parameters or arguments; AppendArgument relies on it
    // being there.
    function->children.Push(NewListNode(CODE_STATEMENT_LIST));
    return function;
}

CallNode* ParseContext::NewCallNode(int type, int token) {
    const GrammarType& identifier = TypeAt(type);
    const Token& at = TokenAt(token);
    // A plain name becomes a user function call, to be resolved later. Any other type is a
    // constructor: its typeId becomes the node's code, and its name is the type's spelling.
    if (identifier.baseType == BASE_TYPE_INVALID)
        return static_cast<CallNode*>(NewFunctionNode(NODE_CALL, identifier.name, at.column, at.line));
    CallNode* call = Keep(new CallNode(identifier.typeId));
    call->name.Set(GetTypeName(ToTypeDescriptor(identifier), false).c_str());
    call->isBuiltin = true;
    call->column = at.column;
    call->line = at.line;
    call->children.Push(NewListNode(CODE_STATEMENT_LIST));
    return call;
}

ConstantNode* ParseContext::NewConstantNode(int32_t base, int token) {
    const Token& t = TokenAt(token);
    ConstantNode* constant = Keep(new ConstantNode());
    std::string text = t.text;
    // Float text gets a suffix if it has none, so "1.5" is stored as "1.5f" while "1.5F" stays as
    // it is. Other constants keep their spelling.
    if (base == BASE_TYPE_FLOAT && (text.empty() || (text.back() != 'f' && text.back() != 'F'))) text += 'f';
    constant->text.Set(text.c_str());
    constant->type = TypeDescriptor(static_cast<BaseType>(base), 1, 0, 0, false);
    constant->type.isConstantExpression = 1;
    constant->column = t.column;
    constant->line = t.line;
    return constant;
}

OperatorNode* ParseContext::NewOperatorNode(int32_t kind, int token) {
    OperatorNode* node = Keep(new OperatorNode());
    node->code = kind;
    node->column = TokenAt(token).column;
    node->line = TokenAt(token).line;
    return node;
}

SelectionNode* ParseContext::NewSelectionNode(SyntaxNode* condition, SyntaxNode* thenBranch, SyntaxNode* elseBranch) {
    SelectionNode* node = Keep(new SelectionNode());
    // An empty statement, as in "if (a) ;", becomes an empty braced list, so thenBranch is never
    // null. A null elseBranch stays and means that there is no else.
    if (!thenBranch) {
        ListNode* empty = NewListNode(CODE_STATEMENT_LIST);
        empty->hasBraces = true;
        thenBranch = empty;
    }
    node->condition = condition;
    node->thenBranch = thenBranch;
    node->elseBranch = elseBranch;
    for (SyntaxNode* part : {condition, thenBranch, elseBranch}) NoteDepth(node, part);
    return node;
}

// Built as a for loop without init and step, which shares the empty body and depth handling; the
// loop kind is then overwritten.
LoopNode* ParseContext::NewWhileLoopNode(int32_t loopKind, SyntaxNode* condition, SyntaxNode* body) {
    LoopNode* node = NewForLoopNode(nullptr, condition, nullptr, body);
    node->loopKind = loopKind;
    return node;
}

LoopNode* ParseContext::NewForLoopNode(SyntaxNode* init, SyntaxNode* condition, SyntaxNode* step, SyntaxNode* body) {
    if (!body) {
        ListNode* empty = NewListNode(CODE_STATEMENT_LIST);
        empty->hasBraces = true;
        body = empty;
    }
    LoopNode* node = Keep(new LoopNode());
    node->loopKind = LOOP_FOR;
    node->init = init;
    node->condition = condition;
    node->step = step;
    node->body = body;
    for (SyntaxNode* part : {init, condition, step, body}) NoteDepth(node, part);
    return node;
}

JumpNode* ParseContext::NewJumpNode(int32_t code, SyntaxNode* value, int token) {
    JumpNode* node = Keep(new JumpNode());
    node->code = code;
    node->value = value;
    node->column = TokenAt(token).column;
    node->line = TokenAt(token).line;
    NoteDepth(node, value);
    return node;
}

VariableNode* ParseContext::NewVariableNode(const TypeDescriptor& type, const char* name, int32_t column, int32_t line) {
    VariableNode* node = Keep(new VariableNode());
    node->type = type;
    node->name.Set(name ? name : "");
    node->column = column;
    node->line = line;
    return node;
}

// Raises only the direct parent, so children must be finished before they are attached. A child of
// depth 280 makes its parent 281, which is over the limit. The flag is set once, so one source
// gets one message, and NextToken then stops the parser.
void ParseContext::NoteDepth(SyntaxNode* parent, const SyntaxNode* child) {
    if (!parent || !child) return;
    parent->depth = std::max(parent->depth, child->depth + 1);
    if (parent->depth > MAX_TREE_DEPTH && !tooDeep_) {
        tooDeep_ = true;
        ReportError(tokenizer.tokenColumn, tokenizer.tokenLine, "code is nested too deeply.");
    }
}

void ParseContext::AppendChild(SyntaxNode* list, SyntaxNode* child) {
    // The cast below is valid only for the list, function and call classes, which the comparison
    // expects to be numbered up to NODE_CALL. A null child is ignored.
    if (!list || !child || list->nodeClass > NODE_CALL) return;
    static_cast<ListNode*>(list)->children.Push(child);
    NoteDepth(list, child);
}

void ParseContext::AppendArgument(SyntaxNode* function, SyntaxNode* argument) {
    if (!function || function->nodeClass > NODE_CALL) return;
    ListNode* owner = static_cast<ListNode*>(function);
    if (owner->children.Count() == 0) return;
    AppendChild(owner->children[0], argument);
    // AppendChild updated only the argument list's depth, so the owner has to be brought up to
    // date here.
    NoteDepth(owner, owner->children[0]);
}

// Parentheses take the type of what they enclose, if it has one; for other operators the node's
// type is left untouched.
SyntaxNode* ParseContext::SetOperands(OperatorNode* node, SyntaxNode* left, SyntaxNode* right) {
    node->left = left;
    node->right = right;
    if (node->code == OPERATOR_PARENTHESES)
        if (const TypeDescriptor* type = TypeOf(left)) node->type = *type;
    NoteDepth(node, left);
    NoteDepth(node, right);
    return node;
}

SyntaxNode* ParseContext::SetMember(OperatorNode* node, SyntaxNode* base, int memberToken) {
    node->left = base;
    // The member name travels as an untyped variable node that is not in the symbol table, so it
    // cannot clash with a variable of the same name.
    node->right = NewVariableNode(TypeDescriptor(), TokenAt(memberToken).text, 0, 0);
    NoteDepth(node, base);
    return node;
}

void ParseContext::SetBraces(SyntaxNode* list) {
    if (list && list->nodeClass == NODE_LIST) static_cast<ListNode*>(list)->hasBraces = true;
}

// Returns a usable structure type even after a duplicate name, in which case the first
// declaration's members remain. A repeated member is reported and dropped, so the first one keeps
// its type.
int ParseContext::DeclareStruct(int nameToken, int members) {
    const Token& name = TokenAt(nameToken);
    if (structs_.count(name.text)) {
        ReportError(name.column, name.line, "struct '%s' already has a declaration.", name.text);
    } else {
        std::vector<std::pair<std::string, TypeDescriptor>> table;
        for (const StructMember& member : MembersAt(members)) {
            bool duplicate = false;
            for (const auto& entry : table) duplicate = duplicate || entry.first == member.name;
            if (duplicate) {
                ReportError(member.column, member.line, "struct '%s' already has member '%s'.", name.text,
                            member.name.c_str());
                continue;
            }
            table.emplace_back(member.name, ToTypeDescriptor(member.type));
        }
        structs_.emplace(name.text, std::move(table));
        structOrder_.push_back(name.text);
    }
    return UserType(nameToken);
}

// Reports only the first rule that is broken and then returns the list without members. Each
// member becomes a new variable node that is not entered as a symbol.
ListNode* ParseContext::NewStructDeclarationNode(int type) {
    const GrammarType& grammarType = TypeAt(type);
    ListNode* list = NewListNode(CODE_STRUCT_DECLARATION);
    list->type = ToTypeDescriptor(grammarType);
    const auto* members = grammarType.baseType == BASE_TYPE_STRUCT ? FindStructMembers(grammarType.name) : nullptr;
    if (!members) {
        ReportError(tokenizer.tokenColumn, tokenizer.tokenLine, "invalid declaration.");
    } else if (grammarType.qualifier & QUALIFIER_CONST) {
        ReportError(tokenizer.tokenColumn, tokenizer.tokenLine, "qualifiers are not allowed in struct declarations.");
    } else if (currentFunction) {
        ReportError(tokenizer.tokenColumn, tokenizer.tokenLine, "structs must be declared in global scope.");
    } else {
        for (const auto& member : *members) AppendChild(list, NewVariableNode(member.second, member.first.c_str(), 0, 0));
    }
    return list;
}

// For "float a, b = 1" the first call gets a null list and creates it, and the second appends to
// it. The list's type is set once, from the first declarator.
SyntaxNode* ParseContext::AddDeclarator(SyntaxNode* list, const TypeDescriptor& type, int nameToken,
                                        SyntaxNode* initializer, int equalToken) {
    SyntaxNode* node = DeclareVariable(type, nameToken, initializer, equalToken);
    ListNode* declarations = static_cast<ListNode*>(list);
    if (!declarations) {
        declarations = NewListNode(CODE_VARIABLE_DECLARATION);
        const TypeDescriptor* first = node->nodeClass == NODE_VARIABLE ? &static_cast<VariableNode*>(node)->type
                                                                       : &static_cast<OperatorNode*>(node)->type;
        // A declarator with an initializer comes back as an operator whose left operand is the
        // variable; the type is read from that variable, not from the operator.
        if (node->nodeClass == NODE_OPERATOR && static_cast<OperatorNode*>(node)->left)
            first = &static_cast<VariableNode*>(static_cast<OperatorNode*>(node)->left)->type;
        declarations->type = *first;
    }
    AppendChild(declarations, node);
    return declarations;
}

// The key separates overloads, so only an equal signature counts as a repeat. A prototype followed
// by a definition is accepted and marks the entry defined; a second prototype or a second
// definition is an error. The entry keeps pointing at the first declaration.
void ParseContext::DeclareFunction(FunctionNode* prototype, bool definition) {
    if (!prototype) return;
    if (definition) prototype->isDefined = true;
    std::string key = GetSignatureKey(*prototype);
    prototype->signatureKey.Set(key.c_str());
    if (prototype->name.text && !std::strcmp(prototype->name.text, "main") &&
        (!definition || prototype->type.baseType != BASE_TYPE_VOID || key != "main,"))
        ReportError(prototype->column, prototype->line, "main() must be defined only and can not have overloads.");
    auto found = functions_.find(key);
    if (found == functions_.end()) {
        functions_.emplace(key, FunctionEntry{prototype, definition, false});
        functionOrder_.push_back(key);
    } else if (!definition) {
        ReportError(prototype->column, prototype->line, "function '%s' already has a declaration.", prototype->name.text);
    } else {
        if (found->second.defined)
            ReportError(prototype->column, prototype->line, "function '%s' already has a definition.", prototype->name.text);
        found->second.defined = true;
    }
}

// Opens the function's scope before declaring the parameters, so they disappear with it.
// EndFunctionBody only clears currentFunction, so the scope needs its own PopScope. The scope
// opens even for a null function, which keeps pushes and pops balanced.
void ParseContext::BeginFunctionBody(FunctionNode* function) {
    currentFunction = function;
    returnCount = 0;
    PushScope();
    if (ListNode* parameters = function ? function->Parameters() : nullptr)
        for (int i = 0; i < parameters->children.Count(); ++i)
            if (parameters->children[i]->nodeClass == NODE_VARIABLE)
                DeclareSymbol(static_cast<VariableNode*>(parameters->children[i]));
    if (function && function->name.text && !std::strcmp(function->name.text, "main"))
        DeclareMainVariables(function->column, function->line);
}

// Only a function node is refused; null and other declarations pass without a message.
void ParseContext::ReportLocalFunction(SyntaxNode* declaration) {
    if (declaration && declaration->nodeClass == NODE_FUNCTION)
        ReportError(declaration->column, declaration->line, "local function declarations are not allowed.");
}

}  // namespace ShaderTool
