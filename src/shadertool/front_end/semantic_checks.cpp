// The semantic checks of the parse context: declarations, conditions, returns, operators,
// member selection, indexing and calls. Each runs when the grammar reduces its construct,
// reports through ReportError and leaves placeholders so that parsing goes on.
#include <climits>
#include <cstring>
#include <string>

#include "shadertool/front_end/parse_context.h"

namespace ShaderTool {

namespace {

// Points into the node, so the result lives as long as the node. Lists, functions and calls are
// all read through ListNode and must keep sharing that base. A null node or a class without a type
// gives null.
TypeDescriptor* TypeOf(SyntaxNode* node) {
    if (!node) return nullptr;
    switch (node->nodeClass) {
        case NODE_LIST:
        case NODE_FUNCTION:
        case NODE_CALL: return &static_cast<ListNode*>(node)->type;
        case NODE_CONSTANT: return &static_cast<ConstantNode*>(node)->type;
        case NODE_OPERATOR: return &static_cast<OperatorNode*>(node)->type;
        case NODE_VARIABLE: return &static_cast<VariableNode*>(node)->type;
        default: return nullptr;
    }
}

// Gives a default descriptor where TypeOf gives null. The copy matters: Convert may overwrite a
// literal's type in place while ResolveOperator still works with the operand types it read before.
TypeDescriptor TypeCopy(SyntaxNode* node) {
    const TypeDescriptor* type = TypeOf(node);
    return type ? *type : TypeDescriptor();
}

bool IsConstant(SyntaxNode* node) {
    const TypeDescriptor* type = TypeOf(node);
    return type && type->isConstantExpression;
}

// Null and empty names both count as unnamed. Two unnamed types agree, which lets plain float or
// int types pass; a named and an unnamed type differ.
bool SameStructNames(const TypeDescriptor& a, const TypeDescriptor& b) {
    bool aEmpty = !a.name || !a.name[0], bEmpty = !b.name || !b.name[0];
    if (aEmpty || bEmpty) return aEmpty && bEmpty;
    return std::strcmp(a.name, b.name) == 0;
}

// Accepts the same pairs as IsImplicitlyConvertible. The two must stay in step, or an operand
// could match a row without being converted to it.
bool NeedsConversion(const TypeDescriptor& target, const TypeDescriptor& source) {
    return (target.baseType == BASE_TYPE_FLOAT && (source.baseType == BASE_TYPE_INT || source.baseType == BASE_TYPE_UINT)) ||
           (target.baseType == BASE_TYPE_UINT && source.baseType == BASE_TYPE_INT);
}

bool IsAssignmentKind(int32_t kind) { return kind >= OPERATOR_ASSIGN && kind <= OPERATOR_ASSIGN_XOR; }
// CheckOperator passes the answer to ResolveOperator as isAssignment, where true bars conversion
// of the left operand: an int variable on the left does not fit a row for float.
bool IsArithmeticAssignment(int32_t kind) {
    return kind == OPERATOR_ASSIGN || kind == OPERATOR_ASSIGN_ADD || kind == OPERATOR_ASSIGN_DIVIDE ||
           kind == OPERATOR_ASSIGN_MODULO || kind == OPERATOR_ASSIGN_MULTIPLY || kind == OPERATOR_ASSIGN_SUBTRACT;
}

// The value of an integer literal's text in its own base.
int64_t LiteralValue(const char* text) {
    Token token;
    size_t length = std::strlen(text);
    if (length > TOKEN_MAX_LENGTH) length = TOKEN_MAX_LENGTH;
    std::memcpy(token.text, text, length);
    token.text[length] = 0;
    return TokenToInt(token);
}

}  // namespace

bool IsImplicitlyConvertible(int32_t targetBase, int32_t sourceBase) {
    return (targetBase == BASE_TYPE_FLOAT && (sourceBase == BASE_TYPE_INT || sourceBase == BASE_TYPE_UINT)) ||
           (targetBase == BASE_TYPE_UINT && sourceBase == BASE_TYPE_INT);
}

// Conversion runs from source to target, so the argument order matters: with allowConversion a
// float target takes an int source, but not the reverse. Sizes must be equal in any case, so an
// int2 does not fit a float3.
bool TypesMatch(const TypeDescriptor& target, const TypeDescriptor& source, bool allowConversion, bool allowArrays) {
    if (target.vectorSize != source.vectorSize || target.matrixSize != source.matrixSize ||
        target.textureKind != source.textureKind)
        return false;
    // The two array lengths are not compared, even with allowArrays. A caller that lets arrays
    // through has to compare them itself, as ResolveOperator does.
    if (source.arraySize != 0 && !allowArrays) return false;
    if (target.isBufferElement != source.isBufferElement) return false;
    if (!SameStructNames(target, source)) return false;
    return target.baseType == source.baseType ||
           (allowConversion && IsImplicitlyConvertible(target.baseType, source.baseType));
}

// On a float3, "xz" has two letters and a highest component of 3, so it gives a float2; "xw"
// reaches component 4 and gives the default descriptor, which means no such member. Repeated
// letters are reported apart, because v.xx can be read but not assigned.
TypeDescriptor SwizzleType(const char* letters, const TypeDescriptor& vector, bool* repeated) {
    *repeated = false;
    size_t count = letters ? std::strlen(letters) : 0;
    if (count == 0 || count > 4) return TypeDescriptor();
    bool colour = false, position = false;
    int highest = 0;
    // Indexed by the letter itself, but not before it has been found in one of the two sets, so
    // the index stays below 128.
    int seen[128] = {};
    for (size_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(letters[i]);
        const char* colours = "rgba";
        const char* positions = "xyzw";
        const char* inColours = c ? std::strchr(colours, c) : nullptr;
        const char* inPositions = c ? std::strchr(positions, c) : nullptr;
        if (!inColours && !inPositions) return TypeDescriptor();
        colour = colour || inColours;
        position = position || inPositions;
        // Counts from 1, so that the highest component compares directly with the vector size: "b"
        // and "z" both give 3.
        int component = static_cast<int>(inColours ? inColours - colours : inPositions - positions) + 1;
        highest = component > highest ? component : highest;
        if (seen[c]++) *repeated = true;
    }
    if (colour && position) return TypeDescriptor();
    if (highest > vector.vectorSize) return TypeDescriptor();
    // The qualifiers pass on, so part of a const vector is still const when CheckOperator looks at
    // the left side of an assignment.
    return TypeDescriptor(static_cast<BaseType>(vector.baseType), static_cast<int32_t>(count), vector.qualifiers, 0, false);
}

// Errors do not stop the declaration: the variable is made and entered in any case, so that later
// uses find the name. With an initializer the result is the assignment node instead of the
// variable.
SyntaxNode* ParseContext::DeclareVariable(const TypeDescriptor& declared, int nameToken, SyntaxNode* initializer,
                                          int equalToken) {
    const Token& name = TokenAt(nameToken);
    TypeDescriptor type = declared;
    if (type.baseType == BASE_TYPE_TEXTURE || type.baseType == BASE_TYPE_VOID)
        ReportError(name.column, name.line, "invalid type specifier.");
    if (!std::strcmp(name.text, "input") || !std::strcmp(name.text, "output") || !std::strcmp(name.text, "texture"))
        ReportError(name.column, name.line, "variable can not have the same name as built-in variable '%s'.", name.text);
    if (type.qualifiers & QUALIFIER_CONST) {
        if (!initializer) {
            ReportError(name.column, name.line, "'const' variable must be initialized.");
        } else if (IsConstant(initializer)) {
            if (type.arraySize != 0) {
                ReportError(name.column, name.line, "'const' is not allowed in array declarations.");
            } else {
                // Set before the node is made, so that the symbol carries the flag. After const
                // int a = 2, the expression a + 1 is then constant as well.
                type.isConstantExpression = 1;
            }
        } else {
            ReportError(initializer->column, initializer->line,
                        "initializer of 'const' variable must be a constant expression.");
        }
    }
    VariableNode* variable = NewVariableNode(type, name.text, name.column, name.line);
    DeclareSymbol(variable);
    if (!initializer) return variable;
    OperatorNode* assign = NewOperatorNode(OPERATOR_ASSIGN, equalToken < 0 ? nameToken : equalToken);
    // Makes CheckOperator skip the modifiable l-value test, which would refuse a const variable's
    // own initializer. It also lets whole arrays be assigned.
    assign->flags |= NODE_FLAG_INITIALIZER;
    return CheckOperator(assign, variable, initializer);
}

// Writes the size it finds back into the grammar's type record. For an unsized array with three
// items, -1 becomes 3, the count test then holds and the list takes the type of the whole array. A
// size of 0 is refused before the list is looked at.
void ParseContext::CheckArrayDeclaration(int type, SyntaxNode* list, int nameToken) {
    GrammarType& record = TypeAt(type);
    const Token& name = TokenAt(nameToken);
    if (record.arraySize == 0) {
        ReportError(name.column, name.line, "array size must be larger than 0.");
        return;
    }
    ListNode* items = static_cast<ListNode*>(list);
    if (record.arraySize == -1) {
        if (!items) {
            ReportError(name.column, name.line, "array size is required when the initializer list is omitted.");
            return;
        }
        record.arraySize = items->children.Count();
    }
    if (!items) return;
    if (items->children.Count() != record.arraySize) {
        ReportError(name.column, name.line, "array size does not match with the number of items in the initializer list.");
        return;
    }
    items->type = ToTypeDescriptor(record);
    TypeDescriptor element = items->type;
    element.arraySize = 0;
    bool allConstant = true;
    for (int i = 0; i < items->children.Count(); ++i) {
        SyntaxNode* item = items->children[i];
        TypeDescriptor itemType = TypeCopy(item);
        // Stricter than a plain initialization: the int 1 in a list of floats is an error, and so
        // is an item that is itself an array.
        if (!TypesMatch(element, itemType, false, false))
            ReportError(item->column, item->line,
                        "member in initializer list does not match the list type. NOTE: implicit conversion is not "
                        "allowed.");
        allConstant = allConstant && itemType.isConstantExpression;
    }
    if (allConstant) items->type.isConstantExpression = 1;
}

// Serves return types and parameters alike: void passes for a function but not for a parameter,
// while textures and const are refused for both.
void ParseContext::CheckFunctionType(SyntaxNode* node, bool isFunction) {
    TypeDescriptor* type = TypeOf(node);
    if (!type) return;
    if (type->baseType == BASE_TYPE_TEXTURE || (!isFunction && type->baseType == BASE_TYPE_VOID))
        ReportError(node->column, node->line, "invalid type specifier.");
    if (type->qualifiers & QUALIFIER_CONST)
        ReportError(node->column, node->line, "'const' is not allowed in function declarations.");
    if (!isFunction && node->nodeClass == NODE_VARIABLE) {
        const char* name = static_cast<VariableNode*>(node)->name.text;
        if (name && !std::strcmp(name, "texture"))
            ReportError(node->column, node->line, "parameter can not have the same name as built-in variable '%s'.", name);
    }
}

// Counts return statements and does not follow paths, so one return inside a branch is enough. The
// count is cleared at the end, since a value carried over would hide a missing return in the next
// function.
void ParseContext::EndFunctionBodyChecked() {
    if (currentFunction && returnCount == 0 && currentFunction->type.baseType != BASE_TYPE_VOID)
        ReportError(currentFunction->column, currentFunction->line, "function '%s' must return a value.",
                    currentFunction->name.text);
    returnCount = 0;
    currentFunction = nullptr;
}

void ParseContext::CheckReturn(JumpNode* jump) {
    // Counted before the tests, so that a return of the wrong type does not also bring the "must
    // return a value" error.
    ++returnCount;
    if (!currentFunction) return;
    if (currentFunction->name.text && !std::strcmp(currentFunction->name.text, "main")) {
        ReportError(jump->column, jump->line, "returning from main() is not allowed.");
        return;
    }
    const TypeDescriptor& expected = currentFunction->type;
    if (!jump->value) {
        if (expected.baseType != BASE_TYPE_VOID)
            ReportError(jump->column, jump->line, "return value type does not match the function type.");
        return;
    }
    TypeDescriptor value = TypeCopy(jump->value);
    // Allows implicit conversion but no arrays. In a float function, "return 1" matches and the
    // literal is rewritten below; in an int function a float value is an error.
    if (!TypesMatch(expected, value, true, false)) {
        ReportError(jump->column, jump->line, "return value type does not match the function type.");
    } else if (NeedsConversion(expected, value)) {
        jump->value = Convert(jump->value, expected);
    }
}

// Integers pass as well as bool, floats do not. A null expression passes without a report.
void ParseContext::CheckCondition(SyntaxNode* expression) {
    if (!expression) return;
    TypeDescriptor type = TypeCopy(expression);
    bool base = type.baseType == BASE_TYPE_BOOL || type.baseType == BASE_TYPE_INT || type.baseType == BASE_TYPE_UINT;
    // A condition is one value: no target reads a vector as a condition.
    if (!base || type.vectorSize != 1 || type.arraySize != 0)
        ReportError(expression->column, expression->line, "expression must be a boolean expression.");
}

void ParseContext::CheckPixelOnly(int token) {
    if (shaderKind != SHADER_KIND_PIXEL)
        ReportError(TokenAt(token).column, TokenAt(token).line, "expression is only allowed in %s shader.", "pixel");
}

// The steps run in order: note a stage output as written, refuse a left side that can't be
// modified, settle assignment between matching structures, and leave the rest to ResolveOperator.
// A refused node is still returned, without operands, so that parsing goes on.
SyntaxNode* ParseContext::CheckOperator(OperatorNode* node, SyntaxNode* left, SyntaxNode* right) {
    if (!left) return node;
    int32_t kind = node->code;
    bool assignment = IsAssignmentKind(kind);
    if (assignment && unsetOutputs.Count() > 0) {
        // Follows the left operands down to the root. Each member selection replaces the one
        // before, so the one nearest the root remains: for output.color.x that is color, not x.
        // Writing one component therefore takes the whole output off the unset list.
        SyntaxNode* walk = left;
        OperatorNode* selection = nullptr;
        while (walk && walk->nodeClass == NODE_OPERATOR) {
            OperatorNode* op = static_cast<OperatorNode*>(walk);
            if (op->code == OPERATOR_MEMBER) selection = op;
            walk = op->left;
        }
        if (walk && walk->nodeClass == NODE_VARIABLE && selection && selection->left == walk &&
            !std::strcmp(static_cast<VariableNode*>(walk)->name.text, "output") && selection->right) {
            const char* member = static_cast<VariableNode*>(selection->right)->name.text;
            for (int i = 0; i < unsetOutputs.Count(); ++i) {
                if (!std::strcmp(unsetOutputs[i], member)) {
                    unsetOutputs.RemoveAt(i);
                    break;
                }
            }
        }
    }
    // Every assignment, bit-wise compound ones included, needs a modifiable left side.
    if (assignment && !(node->flags & NODE_FLAG_INITIALIZER)) {
        bool modifiable = TypeCopy(left).IsValid();
        SyntaxNode* walk = left;
        // Parentheses, indexing and member selection still name storage; another operator, such as
        // the sum in a + b, does not. The walk must end at a variable, so a call or a literal is
        // refused too.
        while (modifiable && walk && walk->nodeClass == NODE_OPERATOR) {
            OperatorNode* op = static_cast<OperatorNode*>(walk);
            if (op->code != OPERATOR_PARENTHESES && op->code != OPERATOR_INDEX && op->code != OPERATOR_MEMBER) modifiable = false;
            if (op->flags & NODE_FLAG_REPEATED_SWIZZLE) modifiable = false;
            walk = op->left;
        }
        // Tests the type of the whole left side, not of the root variable. For a structure member
        // that is the member's own qualifier, which is why members of the const variable "output"
        // can be written while "output" itself cannot.
        modifiable = modifiable && walk && walk->nodeClass == NODE_VARIABLE && !(TypeCopy(left).qualifiers & QUALIFIER_CONST);
        if (!modifiable) {
            ReportError(node->column, node->line, "expression must be a modifiable l-value.");
            return node;
        }
    }
    if (kind == OPERATOR_ASSIGN && right) {
        TypeDescriptor l = TypeCopy(left), r = TypeCopy(right);
        if (l.baseType == BASE_TYPE_STRUCT && r.baseType == BASE_TYPE_STRUCT && TypesMatch(l, r, false, false)) {
            node->left = left;
            node->right = right;
            node->type = l;
            NoteDepth(node, left);
            NoteDepth(node, right);
            return node;
        }
    }
    // Whole arrays can be copied when a variable is initialized, but not by a later assignment.
    bool allowArrays = kind == OPERATOR_ASSIGN && (node->flags & NODE_FLAG_INITIALIZER);
    ResolveOperator(node, left, right, IsArithmeticAssignment(kind), allowArrays);
    return node;
}

// Takes the first row whose operand types fit, so the order of the rows decides: one that needs a
// conversion wins over an exact one further down. The node receives its operands and result type
// when a row fits; otherwise they stay unset.
bool ParseContext::ResolveOperator(OperatorNode* node, SyntaxNode* left, SyntaxNode* right, bool isAssignment,
                                   bool allowArrays) {
    TypeDescriptor l = TypeCopy(left);
    // A unary operator is looked up with a void right operand, so its rows must carry void on the
    // right.
    TypeDescriptor r = right ? TypeCopy(right) : TypeDescriptor(BASE_TYPE_VOID, 1, 0, 0, false);
    NoteDepth(node, left);
    NoteDepth(node, right);
    if (node->code < 0 || node->code >= OPERATOR_KIND_COUNT) return false;
    const BXArray<OperatorSignature>& rows = operators.lists[node->code];
    for (int i = 0; i < rows.Count(); ++i) {
        const OperatorSignature& row = rows[i];
        // The row is the target and the operand the source, so an int operand can fit a float row.
        // Array lengths are compared here because TypesMatch ignores them; a unary operator
        // accepts no array.
        if (!TypesMatch(row.left, l, !isAssignment, allowArrays) || !TypesMatch(row.right, r, true, allowArrays) ||
            l.arraySize != (right ? r.arraySize : 0))
            continue;
        if (NeedsConversion(row.left, l)) left = Convert(left, row.left);
        if (right && NeedsConversion(row.right, r)) right = Convert(right, row.right);
        node->left = left;
        node->right = right;
        node->type = row.result;
        // Array size and qualifiers come from the left operand, not from the row, so a part of a
        // const matrix reached through CheckIndexing stays const. The result is constant when both
        // operands are, or the single operand of a unary operator.
        node->type.arraySize = l.arraySize;
        node->type.qualifiers = l.qualifiers;
        node->type.isConstantExpression = l.isConstantExpression && (!right || r.isConstantExpression) ? 1 : 0;
        return true;
    }
    ReportError(node->column, node->line, "no operator '%s' matches the operands.", GetOperatorName(node->code));
    return false;
}

// Rewrites a literal in place and wraps another expression in a constructor call for the target
// type. With a uint target the expression comes back unchanged, its type included.
SyntaxNode* ParseContext::Convert(SyntaxNode* expression, const TypeDescriptor& target) {
    if (!expression || target.baseType == BASE_TYPE_UINT) return expression;
    if (expression->nodeClass == NODE_CONSTANT) {
        ConstantNode* constant = static_cast<ConstantNode*>(expression);
        char text[64];
        // Writes decimal text whatever the literal's base: 3 becomes 3.000000f and 0x10 becomes
        // 16.000000f. The longest int64_t value needs 28 characters, so the buffer has room to
        // spare.
        std::snprintf(text, sizeof(text), "%ff", static_cast<double>(LiteralValue(constant->text.text)));
        constant->text.Set(text);
        uint8_t flag = constant->type.isConstantExpression;
        constant->type = target;
        constant->type.isConstantExpression = flag;
        return constant;
    }
    // Vector sizes 1 to 4 give the codes 99 to 102, so a float3 target gives 101. These lie inside
    // the constructor range that CheckCallArguments tests.
    int32_t id = target.vectorSize >= 1 && target.vectorSize <= 4 && target.matrixSize == 0 ? 98 + target.vectorSize
                                                                                              : CODE_NO_CONSTRUCTOR;
    CallNode* call = Keep(new CallNode(id));
    call->name.Set(GetTypeName(target, false).c_str());
    call->isBuiltin = true;
    call->column = expression->column;
    call->line = expression->line;
    call->children.Push(NewListNode(CODE_STATEMENT_LIST));
    AppendArgument(call, expression);
    return call;
}

// Looks the name up in a structure or reads it as a swizzle. A scalar has no members, as a swizzle
// needs at least two components in the base.
TypeDescriptor ParseContext::MemberType(const SyntaxNode* base, const char* name, bool* repeated) {
    *repeated = false;
    TypeDescriptor baseType = TypeCopy(const_cast<SyntaxNode*>(base));
    TypeDescriptor result;
    if (baseType.baseType == BASE_TYPE_STRUCT) {
        if (const auto* members = FindStructMembers(baseType.name ? baseType.name : ""))
            for (const auto& member : *members)
                if (member.first == name) result = member.second;
    } else if (baseType.vectorSize >= 2) {
        result = SwizzleType(name, baseType, repeated);
    }
    if (baseType.isConstantExpression) result.isConstantExpression = 1;
    return result;
}

SyntaxNode* ParseContext::CheckMemberAccess(OperatorNode* node, SyntaxNode* base, int memberToken) {
    if (!base) return node;
    const char* member = TokenAt(memberToken).text;
    bool repeated = false;
    node->type = MemberType(base, member, &repeated);
    if (node->type.IsValid()) {
        if (repeated) node->flags |= NODE_FLAG_REPEATED_SWIZZLE;
        node->left = base;
        // The member is kept as a variable node for the sake of its name, which CheckOperator
        // reads to track outputs. A name that fills the whole token length is stored as empty.
        node->right = NewVariableNode(node->type, std::strlen(member) >= TOKEN_MAX_LENGTH ? "" : member, 0, 0);
        NoteDepth(node, base);
    } else {
        node->left = dummyVariable;
        node->right = dummyVariable;
        TypeDescriptor baseType = TypeCopy(base);
        // An invalid base brings no error here, so one mistake at the start of a.b.c is not
        // reported again at each selection.
        if (baseType.baseType != BASE_TYPE_INVALID)
            ReportError(node->column, node->line, "'%s' has no member '%s'.", GetTypeName(baseType, false).c_str(), member);
    }
    return node;
}

// Tries buffers, then arrays, then the operator table. Buffers come first because a single buffer
// has an array size of 0 and would otherwise be looked up like a vector or a matrix.
SyntaxNode* ParseContext::CheckIndexing(OperatorNode* node, SyntaxNode* base, SyntaxNode* index) {
    if (!base || !index) return node;
    TypeDescriptor baseType = TypeCopy(base);
    if (baseType.isBufferElement) {
        node->left = base;
        node->right = index;
        NoteDepth(node, base);
        NoteDepth(node, index);
        if (baseType.isIndexTriple && baseType.arraySize == 0)
            ReportError(node->column, node->line, "buffers of type 'INDEX' must be accessed via loadIndices() only.");
        // Indexing an array of buffers keeps the buffer flag: with an array of float4 buffers, the
        // first index gives one buffer and the second a plain float4. The INDEX mark survives the
        // same way, so that loadIndices() accepts the chosen buffer.
        TypeDescriptor type(static_cast<BaseType>(baseType.baseType), baseType.vectorSize, baseType.qualifiers, 0,
                            baseType.arraySize != 0);
        type.isIndexTriple = baseType.arraySize != 0 && baseType.isIndexTriple;
        node->type = type;
        return node;
    }
    if (baseType.arraySize != 0) {
        node->left = base;
        node->right = index;
        NoteDepth(node, base);
        NoteDepth(node, index);
        // The element keeps everything but the array size, so an element of a const array stays
        // const.
        node->type = baseType;
        node->type.arraySize = 0;
        return node;
    }
    ResolveOperator(node, base, index, false, false);
    return node;
}

// The first declaration that accepts the arguments wins, even if a later one would need no
// conversion. Keys start with the function name and a comma; the comma keeps a call of "mix" from
// finding a function "mix2".
SyntaxNode* ParseContext::FinishCall(CallNode* call) {
    const ListNode* arguments = call->Parameters();
    const int count = arguments ? arguments->children.Count() : 0;
    const std::string prefix = std::string(call->name.text ? call->name.text : "") + ",";
    const FunctionEntry* found = nullptr;
    std::string foundKey;
    bool anyDeclared = false;
    for (const std::string& key : FunctionKeys()) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        anyDeclared = true;
        const FunctionEntry* entry = FindFunctionEntry(key);
        const ListNode* parameters = entry->declaration->Parameters();
        if (!parameters || parameters->children.Count() != count) continue;
        bool accepts = true;
        for (int i = 0; i < count && accepts; ++i) {
            TypeDescriptor p = TypeCopy(parameters->children[i]);
            TypeDescriptor a = TypeCopy(arguments->children[i]);
            accepts = p.vectorSize == a.vectorSize && p.matrixSize == a.matrixSize && p.textureKind == a.textureKind &&
                      p.isBufferElement == a.isBufferElement && SameStructNames(p, a) &&
                      (p.baseType == a.baseType || IsImplicitlyConvertible(p.baseType, a.baseType));
        }
        if (accepts) {
            found = entry;
            foundKey = key;
            break;
        }
    }
    if (!found) {
        if (anyDeclared) {
            ReportError(call->column, call->line, "no instance of function '%s' matches the argument list.", call->name.text);
        } else {
            ReportError(call->column, call->line, "undeclared function '%s'.", call->name.text);
        }
        return call;
    }
    FunctionNode* declaration = found->declaration;
    if (declaration->isBuiltin) {
        // Must be set before CheckCallArguments runs, which recognizes constructors, loadIndices()
        // and trace() by this code.
        call->code = declaration->code;
        call->isBuiltin = true;
    } else {
        // CheckFunctionDefinitions reads this flag to demand a body for the functions that are
        // called. The write goes through the map because the entry found above is const.
        functions_[foundKey].referenced = true;
    }
    call->type = declaration->type;
    CheckCallArguments(call, declaration->Parameters());
    return call;
}

// Makes the conversions that FinishCall merely allowed while matching, such as an int argument for
// a float parameter. Arguments of constructors are left as they are.
void ParseContext::CheckCallArguments(CallNode* call, const ListNode* parameters) {
    ListNode* arguments = call->Parameters();
    if (!arguments || !parameters) return;
    bool constructor = call->code >= 98 && call->code <= 109;
    bool allConstant = true;
    for (int i = 0; i < arguments->children.Count() && i < parameters->children.Count(); ++i) {
        TypeDescriptor p = TypeCopy(parameters->children[i]);
        TypeDescriptor a = TypeCopy(arguments->children[i]);
        allConstant = allConstant && a.isConstantExpression;
        if (!constructor && NeedsConversion(p, a)) arguments->children[i] = Convert(arguments->children[i], p);
    }
    // Lets a constructor call with constant arguments initialize a const variable.
    if (constructor && allConstant) call->type.isConstantExpression = 1;
    if (call->code == BUILTIN_LOAD_INDICES && arguments->children.Count() > 0 &&
        !TypeCopy(arguments->children[0]).isIndexTriple)
        ReportError(call->column, call->line, "the first argument of loadIndices() must be a buffer of type 'INDEX'.");
    // Tests the node class, so a const variable is refused although its value is constant. A
    // literal converted by the loop above still passes, since Convert keeps it a literal.
    if (call->code == BUILTIN_TRACE && arguments->children.Count() > 0 &&
        arguments->children[arguments->children.Count() - 1]->nodeClass != NODE_CONSTANT)
        ReportError(call->column, call->line, "the last argument of trace() must be a literal.");
}

// Has to run after the whole source is parsed, since a function may be called before its body
// appears. Built-in functions don't come up here through calls, as FinishCall does not mark them
// as referenced.
void ParseContext::CheckFunctionDefinitions() {
    if (!FindFunctionEntry("main,")) ReportError(0, 0, "main() has no definition.");
    for (const std::string& key : FunctionKeys()) {
        const FunctionEntry* entry = FindFunctionEntry(key);
        if (entry->referenced && !entry->defined)
            ReportError(entry->declaration->column, entry->declaration->line,
                        "function '%s' is referenced but has no definition.", entry->declaration->name.text);
    }
}

}  // namespace ShaderTool
