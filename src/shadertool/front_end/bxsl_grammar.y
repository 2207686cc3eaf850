/* The BXSL grammar. Its one shift/reduce conflict is the dangling else, resolved by shifting:
   an else belongs to the nearest if without one. Values are nodes and indices into the parse
   context's arenas (tokens, grammar types, member lists); the actions build the tree through
   the context. */
%require "3.8"
%define api.pure full
%define api.prefix {bxyy}
%define api.value.type {ShaderTool::GrammarValue}
%parse-param {ShaderTool::ParseContext* pc}
%lex-param {ShaderTool::ParseContext* pc}
%expect 1

%code requires {
#include "shadertool/front_end/parse_context.h"
}

%code {
using namespace ShaderTool;
static int bxyylex(BXYYSTYPE* value, ParseContext* pc) { return pc->NextToken(value); }
static void bxyyerror(ParseContext* pc, const char* message) { pc->ReportSyntaxError(message); }
static GrammarValue Node(SyntaxNode* node) { GrammarValue v{}; v.node = node; return v; }
#define AT(token) pc->TokenAt(token).column, pc->TokenAt(token).line
// A declaration that also defines its structure: the structure declaration, then the variables.
#define WITH_INLINE_STRUCT(type, result)                                  \
    if (pc->TypeAt(type).inlineStruct) {                                  \
        ListNode* both = pc->NewListNode(CODE_STATEMENT_LIST);            \
        pc->AppendChild(both, pc->NewStructDeclarationNode(type));        \
        pc->AppendChild(both, (result).node);                             \
        (result) = Node(both);                                            \
    }

// Where a further declarator of an init_declarator_list goes: the variable declaration list
// itself, or the second child of the statement list made for an inline structure. A structure
// declared without a variable (a list of members) takes none.
ListNode* DeclarationListOf(SyntaxNode* node) {
    if (!node || node->nodeClass != NODE_LIST) return nullptr;
    ListNode* list = static_cast<ListNode*>(node);
    if (list->code == CODE_VARIABLE_DECLARATION) return list;
    if (list->code != CODE_STATEMENT_LIST || list->children.Count() != 2) return nullptr;
    SyntaxNode* second = list->children[1];
    if (!second || second->nodeClass != NODE_LIST) return nullptr;
    ListNode* declarations = static_cast<ListNode*>(second);
    return declarations->code == CODE_VARIABLE_DECLARATION ? declarations : nullptr;
}
}

%token BXSL_BOOL BXSL_FLOAT BXSL_FLOAT2 BXSL_FLOAT2X2 BXSL_FLOAT3 BXSL_FLOAT3X3 BXSL_FLOAT4 BXSL_FLOAT4X4
%token BXSL_INT BXSL_INT2 BXSL_INT3 BXSL_INT4 BXSL_UINT BXSL_UINT2 BXSL_UINT3 BXSL_UINT4 BXSL_VOID
%token BXSL_TEXTURE2D BXSL_TEXTURE3D BXSL_TEXTURECUBE BXSL_USER_TYPE
%token BXSL_BREAK BXSL_CONST BXSL_CONTINUE BXSL_DISCARD BXSL_DO BXSL_ELSE BXSL_FOR BXSL_IF BXSL_RETURN
%token BXSL_STRUCT BXSL_WHILE
%token BXSL_BOOL_CONSTANT BXSL_FLOAT_CONSTANT BXSL_IDENTIFIER BXSL_INT_CONSTANT BXSL_UINT_CONSTANT
%token BXSL_DECREASE_OP BXSL_INCREASE_OP BXSL_LEFT_SHIFT_OP BXSL_RIGHT_SHIFT_OP BXSL_GREATER_THAN_EQUAL_OP
%token BXSL_LESS_THAN_EQUAL_OP BXSL_EQUAL_OP BXSL_NOT_EQUAL_OP BXSL_LOGICAL_AND_OP BXSL_LOGICAL_OR_OP
%token BXSL_ASSIGN_ADD BXSL_ASSIGN_AND BXSL_ASSIGN_DIVIDE BXSL_ASSIGN_LEFT_SHIFT BXSL_ASSIGN_MODULO
%token BXSL_ASSIGN_MULTIPLY BXSL_ASSIGN_OR BXSL_ASSIGN_RIGHT_SHIFT BXSL_ASSIGN_SUBTRACT BXSL_ASSIGN_XOR
%token BXSL_AMPERSAND BXSL_ASTERISK BXSL_CARET BXSL_COLON BXSL_COMMA BXSL_DASH BXSL_EQUAL BXSL_EXCLAMATION
%token BXSL_PERCENT BXSL_PERIOD BXSL_PLUS BXSL_QUESTION BXSL_SEMICOLON BXSL_SLASH BXSL_TILDE
%token BXSL_VERTICAL_BAR BXSL_LEFT_BRACE BXSL_LEFT_BRACKET BXSL_LEFT_CHEVRON BXSL_LEFT_PARENTHESIS
%token BXSL_RIGHT_BRACE BXSL_RIGHT_BRACKET BXSL_RIGHT_CHEVRON BXSL_RIGHT_PARENTHESIS BXSL_RESERVED

%start translation_unit

%%

variable_identifier
    : BXSL_IDENTIFIER { $$ = Node(pc->ReferenceVariable($1.index)); }
    ;

primary_expression
    : variable_identifier
    | BXSL_INT_CONSTANT { $$ = Node(pc->NewConstantNode(BASE_TYPE_INT, $1.index)); }
    | BXSL_UINT_CONSTANT { $$ = Node(pc->NewConstantNode(BASE_TYPE_UINT, $1.index)); }
    | BXSL_FLOAT_CONSTANT { $$ = Node(pc->NewConstantNode(BASE_TYPE_FLOAT, $1.index)); }
    | BXSL_BOOL_CONSTANT { $$ = Node(pc->NewConstantNode(BASE_TYPE_BOOL, $1.index)); }
    | BXSL_LEFT_PARENTHESIS expression BXSL_RIGHT_PARENTHESIS
        { $$ = Node(pc->SetOperands(pc->NewOperatorNode(OPERATOR_PARENTHESES, $1.index), $2.node, nullptr)); }
    ;

postfix_expression
    : primary_expression
    | postfix_expression BXSL_LEFT_BRACKET integer_expression BXSL_RIGHT_BRACKET
        { $$ = Node(pc->CheckIndexing(pc->NewOperatorNode(OPERATOR_INDEX, $2.index), $1.node, $3.node)); }
    | function_call
    | postfix_expression BXSL_PERIOD BXSL_IDENTIFIER
        { $$ = Node(pc->CheckMemberAccess(pc->NewOperatorNode(OPERATOR_MEMBER, $2.index), $1.node, $3.index)); }
    | postfix_expression BXSL_INCREASE_OP
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_POSTFIX_INCREMENT, $2.index), $1.node, nullptr)); }
    | postfix_expression BXSL_DECREASE_OP
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_POSTFIX_DECREMENT, $2.index), $1.node, nullptr)); }
    ;

integer_expression
    : expression
    ;

function_call
    : function_call_or_method { $$ = Node(pc->FinishCall(static_cast<CallNode*>($1.node))); }
    ;

function_call_or_method
    : function_call_generic
    ;

function_call_generic
    : function_call_header_with_parameters BXSL_RIGHT_PARENTHESIS { $$ = $1; }
    | function_call_header_no_parameters BXSL_RIGHT_PARENTHESIS { $$ = $1; }
    ;

function_call_header_no_parameters
    : function_call_header
    ;

function_call_header_with_parameters
    : function_call_header assignment_expression
        { $$ = $1; pc->AppendArgument($1.node, $2.node); }
    | function_call_header_with_parameters BXSL_COMMA assignment_expression
        { $$ = $1; pc->AppendArgument($1.node, $3.node); }
    ;

function_call_header
    : function_identifier BXSL_LEFT_PARENTHESIS { $$ = Node(pc->NewCallNode($1.index, $2.index)); }
    ;

function_identifier
    : type_specifier { $$ = $1; }
    | BXSL_IDENTIFIER { $$ = $1; $$.index = pc->IdentifierType($1.index); }
    ;

unary_expression
    : postfix_expression
    | BXSL_INCREASE_OP unary_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_PREFIX_INCREMENT, $1.index), $2.node, nullptr)); }
    | BXSL_DECREASE_OP unary_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_PREFIX_DECREMENT, $1.index), $2.node, nullptr)); }
    | unary_operator unary_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode($1.kind, $1.index), $2.node, nullptr)); }
    ;

unary_operator
    : BXSL_PLUS { $$ = $1; $$.kind = OPERATOR_UNARY_PLUS; }
    | BXSL_DASH { $$ = $1; $$.kind = OPERATOR_NEGATE; }
    | BXSL_EXCLAMATION { $$ = $1; $$.kind = OPERATOR_LOGICAL_NOT; }
    | BXSL_TILDE { $$ = $1; $$.kind = OPERATOR_BITWISE_NOT; }
    ;

multiplicative_expression
    : unary_expression
    | multiplicative_expression BXSL_ASTERISK unary_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_MULTIPLY, $2.index), $1.node, $3.node)); }
    | multiplicative_expression BXSL_SLASH unary_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_DIVIDE, $2.index), $1.node, $3.node)); }
    | multiplicative_expression BXSL_PERCENT unary_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_MODULO, $2.index), $1.node, $3.node)); }
    ;

additive_expression
    : multiplicative_expression
    | additive_expression BXSL_PLUS multiplicative_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_ADD, $2.index), $1.node, $3.node)); }
    | additive_expression BXSL_DASH multiplicative_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_SUBTRACT, $2.index), $1.node, $3.node)); }
    ;

shift_expression
    : additive_expression
    | shift_expression BXSL_LEFT_SHIFT_OP additive_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_LEFT_SHIFT, $2.index), $1.node, $3.node)); }
    | shift_expression BXSL_RIGHT_SHIFT_OP additive_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_RIGHT_SHIFT, $2.index), $1.node, $3.node)); }
    ;

relational_expression
    : shift_expression
    | relational_expression BXSL_LEFT_CHEVRON shift_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_LESS, $2.index), $1.node, $3.node)); }
    | relational_expression BXSL_RIGHT_CHEVRON shift_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_GREATER, $2.index), $1.node, $3.node)); }
    | relational_expression BXSL_LESS_THAN_EQUAL_OP shift_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_LESS_EQUAL, $2.index), $1.node, $3.node)); }
    | relational_expression BXSL_GREATER_THAN_EQUAL_OP shift_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_GREATER_EQUAL, $2.index), $1.node, $3.node)); }
    ;

equality_expression
    : relational_expression
    | equality_expression BXSL_EQUAL_OP relational_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_EQUAL, $2.index), $1.node, $3.node)); }
    | equality_expression BXSL_NOT_EQUAL_OP relational_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_NOT_EQUAL, $2.index), $1.node, $3.node)); }
    ;

and_expression
    : equality_expression
    | and_expression BXSL_AMPERSAND equality_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_BITWISE_AND, $2.index), $1.node, $3.node)); }
    ;

exclusive_or_expression
    : and_expression
    | exclusive_or_expression BXSL_CARET and_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_BITWISE_XOR, $2.index), $1.node, $3.node)); }
    ;

inclusive_or_expression
    : exclusive_or_expression
    | inclusive_or_expression BXSL_VERTICAL_BAR exclusive_or_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_BITWISE_OR, $2.index), $1.node, $3.node)); }
    ;

logical_and_expression
    : inclusive_or_expression
    | logical_and_expression BXSL_LOGICAL_AND_OP inclusive_or_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_LOGICAL_AND, $2.index), $1.node, $3.node)); }
    ;

logical_or_expression
    : logical_and_expression
    | logical_or_expression BXSL_LOGICAL_OR_OP logical_and_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_LOGICAL_OR, $2.index), $1.node, $3.node)); }
    ;

conditional_expression
    : logical_or_expression
    | logical_or_expression BXSL_QUESTION expression BXSL_COLON assignment_expression
        {
            SyntaxNode* alternatives = pc->CheckOperator(pc->NewOperatorNode(OPERATOR_ALTERNATIVES, $4.index), $3.node, $5.node);
            $$ = Node(pc->CheckOperator(pc->NewOperatorNode(OPERATOR_CONDITION, $2.index), $1.node, alternatives));
        }
    ;

assignment_expression
    : conditional_expression
    | unary_expression assignment_operator assignment_expression
        { $$ = Node(pc->CheckOperator(pc->NewOperatorNode($2.kind, $2.index), $1.node, $3.node)); }
    ;

assignment_operator
    : BXSL_EQUAL { $$ = $1; $$.kind = OPERATOR_ASSIGN; }
    | BXSL_ASSIGN_MULTIPLY { $$ = $1; $$.kind = OPERATOR_ASSIGN_MULTIPLY; }
    | BXSL_ASSIGN_DIVIDE { $$ = $1; $$.kind = OPERATOR_ASSIGN_DIVIDE; }
    | BXSL_ASSIGN_MODULO { $$ = $1; $$.kind = OPERATOR_ASSIGN_MODULO; }
    | BXSL_ASSIGN_ADD { $$ = $1; $$.kind = OPERATOR_ASSIGN_ADD; }
    | BXSL_ASSIGN_SUBTRACT { $$ = $1; $$.kind = OPERATOR_ASSIGN_SUBTRACT; }
    | BXSL_ASSIGN_LEFT_SHIFT { $$ = $1; $$.kind = OPERATOR_ASSIGN_LEFT_SHIFT; }
    | BXSL_ASSIGN_RIGHT_SHIFT { $$ = $1; $$.kind = OPERATOR_ASSIGN_RIGHT_SHIFT; }
    | BXSL_ASSIGN_AND { $$ = $1; $$.kind = OPERATOR_ASSIGN_AND; }
    | BXSL_ASSIGN_XOR { $$ = $1; $$.kind = OPERATOR_ASSIGN_XOR; }
    | BXSL_ASSIGN_OR { $$ = $1; $$.kind = OPERATOR_ASSIGN_OR; }
    ;

expression
    : assignment_expression
    ;

declaration
    : function_prototype BXSL_SEMICOLON { $$ = $1; pc->DeclareFunction(static_cast<FunctionNode*>($1.node), false); }
    | init_declarator_list BXSL_SEMICOLON { $$ = $1; }
    ;

function_prototype
    : function_declarator BXSL_RIGHT_PARENTHESIS { $$ = $1; }
    ;

function_declarator
    : function_header
    | function_header_with_parameters
    ;

function_header_with_parameters
    : function_header parameter_declaration
        { $$ = $1; pc->AppendArgument($1.node, $2.node); }
    | function_header_with_parameters BXSL_COMMA parameter_declaration
        { $$ = $1; pc->AppendArgument($1.node, $3.node); }
    ;

function_header
    : fully_specified_type BXSL_IDENTIFIER BXSL_LEFT_PARENTHESIS
        {
            FunctionNode* function = pc->NewFunctionNode(NODE_FUNCTION, pc->TokenAt($2.index).text, AT($3.index));
            function->type = ToTypeDescriptor(pc->TypeAt($1.index));
            pc->CheckFunctionType(function, true);
            $$ = Node(function);
        }
    ;

parameter_declarator
    : type_specifier BXSL_IDENTIFIER
        { $$ = Node(pc->NewVariableNode(ToTypeDescriptor(pc->TypeAt($1.index)), pc->TokenAt($2.index).text, pc->TypeAt($1.index).column, pc->TypeAt($1.index).line)); }
    | type_specifier BXSL_IDENTIFIER array_specifier
        {
            pc->TypeAt($1.index).arraySize = $3.kind;
            $$ = Node(pc->NewVariableNode(ToTypeDescriptor(pc->TypeAt($1.index)), pc->TokenAt($2.index).text, pc->TypeAt($1.index).column, pc->TypeAt($1.index).line));
        }
    ;

parameter_declaration
    : type_qualifier parameter_declarator
        { $$ = $2; static_cast<VariableNode*>($2.node)->type.qualifiers = $1.kind; pc->CheckFunctionType($$.node, false); }
    | parameter_declarator { $$ = $1; pc->CheckFunctionType($$.node, false); }
    | type_qualifier parameter_type_specifier
        {
            GrammarType& type = pc->TypeAt($2.index);
            VariableNode* parameter = pc->NewVariableNode(ToTypeDescriptor(type), "", type.column, type.line);
            parameter->type.qualifiers = $1.kind;
            $$ = Node(parameter);
            pc->CheckFunctionType($$.node, false);
        }
    | parameter_type_specifier
        {
            GrammarType& type = pc->TypeAt($1.index);
            $$ = Node(pc->NewVariableNode(ToTypeDescriptor(type), "", type.column, type.line));
            pc->CheckFunctionType($$.node, false);
        }
    ;

parameter_type_specifier
    : type_specifier
    ;

init_declarator_list
    : single_declaration
    | init_declarator_list BXSL_COMMA BXSL_IDENTIFIER
        {
            $$ = $1;
            if (ListNode* declarations = DeclarationListOf($1.node))
                pc->AddDeclarator(declarations, declarations->type, $3.index, nullptr, -1);
        }
    | init_declarator_list BXSL_COMMA BXSL_IDENTIFIER BXSL_EQUAL initializer
        {
            $$ = $1;
            if (ListNode* declarations = DeclarationListOf($1.node))
                pc->AddDeclarator(declarations, declarations->type, $3.index, $5.node, $4.index);
        }
    ;

single_declaration
    : fully_specified_type { $$ = Node(pc->NewStructDeclarationNode($1.index)); }
    | fully_specified_type BXSL_IDENTIFIER
        { $$ = Node(pc->AddDeclarator(nullptr, ToTypeDescriptor(pc->TypeAt($1.index)), $2.index, nullptr, -1)); WITH_INLINE_STRUCT($1.index, $$); }
    | fully_specified_type BXSL_IDENTIFIER array_specifier
        {
            pc->TypeAt($1.index).arraySize = $3.kind;
            pc->CheckArrayDeclaration($1.index, nullptr, $2.index);
            $$ = Node(pc->AddDeclarator(nullptr, ToTypeDescriptor(pc->TypeAt($1.index)), $2.index, nullptr, -1));
            WITH_INLINE_STRUCT($1.index, $$);
        }
    | fully_specified_type BXSL_IDENTIFIER array_specifier BXSL_EQUAL BXSL_LEFT_BRACE initializer_list BXSL_RIGHT_BRACE
        {
            pc->TypeAt($1.index).arraySize = $3.kind;
            pc->CheckArrayDeclaration($1.index, $6.node, $2.index);
            $$ = Node(pc->AddDeclarator(nullptr, ToTypeDescriptor(pc->TypeAt($1.index)), $2.index, $6.node, $4.index));
            WITH_INLINE_STRUCT($1.index, $$);
        }
    | fully_specified_type BXSL_IDENTIFIER BXSL_EQUAL initializer
        { $$ = Node(pc->AddDeclarator(nullptr, ToTypeDescriptor(pc->TypeAt($1.index)), $2.index, $4.node, $3.index)); WITH_INLINE_STRUCT($1.index, $$); }
    ;

fully_specified_type
    : type_specifier
    | type_qualifier type_specifier { $$ = $2; pc->TypeAt($2.index).qualifier = $1.kind; }
    ;

type_qualifier
    : single_type_qualifier
    ;

single_type_qualifier
    : storage_qualifier
    ;

storage_qualifier
    : BXSL_CONST { $$ = $1; $$.kind = QUALIFIER_CONST; }
    ;

type_specifier
    : type_specifier_nonarray
    ;

array_specifier
    : BXSL_LEFT_BRACKET BXSL_RIGHT_BRACKET { $$ = $1; $$.kind = -1; }
    | BXSL_LEFT_BRACKET BXSL_INT_CONSTANT BXSL_RIGHT_BRACKET { $$ = $1; $$.kind = TokenToInt(pc->TokenAt($2.index)); }
    ;

type_specifier_nonarray
    : BXSL_VOID { $$.index = pc->KeywordType($1.index, BASE_TYPE_VOID, 114, 1, 0, TEXTURE_KIND_NONE); }
    | BXSL_FLOAT { $$.index = pc->KeywordType($1.index, BASE_TYPE_FLOAT, 99, 1, 0, TEXTURE_KIND_NONE); }
    | BXSL_INT { $$.index = pc->KeywordType($1.index, BASE_TYPE_INT, 106, 1, 0, TEXTURE_KIND_NONE); }
    | BXSL_UINT { $$.index = pc->KeywordType($1.index, BASE_TYPE_UINT, 110, 1, 0, TEXTURE_KIND_NONE); }
    | BXSL_BOOL { $$.index = pc->KeywordType($1.index, BASE_TYPE_BOOL, 98, 1, 0, TEXTURE_KIND_NONE); }
    | BXSL_FLOAT2 { $$.index = pc->KeywordType($1.index, BASE_TYPE_FLOAT, 100, 2, 0, TEXTURE_KIND_NONE); }
    | BXSL_FLOAT3 { $$.index = pc->KeywordType($1.index, BASE_TYPE_FLOAT, 101, 3, 0, TEXTURE_KIND_NONE); }
    | BXSL_FLOAT4 { $$.index = pc->KeywordType($1.index, BASE_TYPE_FLOAT, 102, 4, 0, TEXTURE_KIND_NONE); }
    | BXSL_INT2 { $$.index = pc->KeywordType($1.index, BASE_TYPE_INT, 107, 2, 0, TEXTURE_KIND_NONE); }
    | BXSL_INT3 { $$.index = pc->KeywordType($1.index, BASE_TYPE_INT, 108, 3, 0, TEXTURE_KIND_NONE); }
    | BXSL_INT4 { $$.index = pc->KeywordType($1.index, BASE_TYPE_INT, 109, 4, 0, TEXTURE_KIND_NONE); }
    | BXSL_UINT2 { $$.index = pc->KeywordType($1.index, BASE_TYPE_UINT, 111, 2, 0, TEXTURE_KIND_NONE); }
    | BXSL_UINT3 { $$.index = pc->KeywordType($1.index, BASE_TYPE_UINT, 112, 3, 0, TEXTURE_KIND_NONE); }
    | BXSL_UINT4 { $$.index = pc->KeywordType($1.index, BASE_TYPE_UINT, 113, 4, 0, TEXTURE_KIND_NONE); }
    | BXSL_FLOAT2X2 { $$.index = pc->KeywordType($1.index, BASE_TYPE_FLOAT, 103, 0, 2, TEXTURE_KIND_NONE); }
    | BXSL_FLOAT3X3 { $$.index = pc->KeywordType($1.index, BASE_TYPE_FLOAT, 104, 0, 3, TEXTURE_KIND_NONE); }
    | BXSL_FLOAT4X4 { $$.index = pc->KeywordType($1.index, BASE_TYPE_FLOAT, 105, 0, 4, TEXTURE_KIND_NONE); }
    | BXSL_TEXTURE2D { $$.index = pc->KeywordType($1.index, BASE_TYPE_TEXTURE, 114, 0, 0, TEXTURE_KIND_2D); }
    | BXSL_TEXTURE3D { $$.index = pc->KeywordType($1.index, BASE_TYPE_TEXTURE, 114, 0, 0, TEXTURE_KIND_3D); }
    | BXSL_TEXTURECUBE { $$.index = pc->KeywordType($1.index, BASE_TYPE_TEXTURE, 114, 0, 0, TEXTURE_KIND_CUBE); }
    | struct_specifier { $$ = $1; pc->TypeAt($1.index).inlineStruct = true; }
    | BXSL_USER_TYPE { $$.index = pc->UserType($1.index); }
    ;

struct_specifier
    : BXSL_STRUCT BXSL_IDENTIFIER BXSL_LEFT_BRACE struct_declaration_list BXSL_RIGHT_BRACE
        { $$.index = pc->DeclareStruct($2.index, $4.index); }
    ;

struct_declaration_list
    : struct_declaration
    | struct_declaration_list struct_declaration
        {
            $$ = $1;
            std::vector<StructMember> added = std::move(pc->MembersAt($2.index));
            for (StructMember& member : added) pc->MembersAt($1.index).push_back(member);
        }
    ;

struct_declaration
    : type_specifier struct_declarator_list BXSL_SEMICOLON
        {
            $$ = $2;
            for (StructMember& member : pc->MembersAt($2.index)) member.type = pc->TypeAt($1.index);
        }
    ;

struct_declarator_list
    : struct_declarator { $$.index = pc->NewMemberList(); pc->MembersAt($$.index).push_back(pc->MembersAt($1.index)[0]); }
    | struct_declarator_list BXSL_COMMA struct_declarator
        { $$ = $1; pc->MembersAt($1.index).push_back(pc->MembersAt($3.index)[0]); }
    ;

struct_declarator
    : BXSL_IDENTIFIER
        {
            $$.index = pc->NewMemberList();
            StructMember member;
            member.name = pc->TokenAt($1.index).text;
            member.column = pc->TokenAt($1.index).column;
            member.line = pc->TokenAt($1.index).line;
            pc->MembersAt($$.index).push_back(member);
        }
    ;

initializer
    : assignment_expression
    ;

initializer_list
    : initializer { ListNode* list = pc->NewListNode(CODE_STATEMENT_LIST); pc->AppendChild(list, $1.node); $$ = Node(list); }
    | initializer_list BXSL_COMMA initializer { $$ = $1; pc->AppendChild($1.node, $3.node); }
    ;

declaration_statement
    : declaration { $$ = $1; pc->ReportLocalFunction($1.node); }
    ;

statement
    : compound_statement
    | simple_statement
    ;

simple_statement
    : declaration_statement
    | expression_statement
    | selection_statement
    | iteration_statement
    | jump_statement
    ;

compound_statement
    : BXSL_LEFT_BRACE BXSL_RIGHT_BRACE { $$ = Node(nullptr); }
    | BXSL_LEFT_BRACE { pc->PushScope(); } statement_list BXSL_RIGHT_BRACE { $$ = $3; pc->SetBraces($$.node); pc->PopScope(); }
    ;

statement_no_new_scope
    : compound_statement_no_new_scope
    | simple_statement
    ;

statement_scoped
    : compound_statement
    | { pc->PushScope(); } simple_statement { $$ = $2; pc->PopScope(); }
    ;

compound_statement_no_new_scope
    : BXSL_LEFT_BRACE BXSL_RIGHT_BRACE { ListNode* list = pc->NewListNode(CODE_STATEMENT_LIST); pc->SetBraces(list); $$ = Node(list); }
    | BXSL_LEFT_BRACE statement_list BXSL_RIGHT_BRACE { $$ = $2; pc->SetBraces($$.node); }
    ;

statement_list
    : statement { ListNode* list = pc->NewListNode(CODE_STATEMENT_LIST); if ($1.node) pc->AppendChild(list, $1.node); $$ = Node(list); }
    | statement_list statement { $$ = $1; if ($2.node) pc->AppendChild($1.node, $2.node); }
    ;

expression_statement
    : BXSL_SEMICOLON { $$ = Node(nullptr); }
    | expression BXSL_SEMICOLON { $$ = $1; }
    ;

selection_statement
    : BXSL_IF BXSL_LEFT_PARENTHESIS expression BXSL_RIGHT_PARENTHESIS selection_rest_statement
        { pc->CheckCondition($3.node); $$ = Node(pc->NewSelectionNode($3.node, $5.node, $5.node2)); }
    ;

selection_rest_statement
    : statement_scoped BXSL_ELSE statement_scoped { $$.node = $1.node; $$.node2 = $3.node; }
    | statement_scoped { $$.node = $1.node; $$.node2 = nullptr; }
    ;

condition
    : expression
    | fully_specified_type BXSL_IDENTIFIER BXSL_EQUAL initializer
        { $$ = Node(pc->AddDeclarator(nullptr, ToTypeDescriptor(pc->TypeAt($1.index)), $2.index, $4.node, $3.index)); }
    ;

iteration_statement
    : BXSL_WHILE BXSL_LEFT_PARENTHESIS { pc->PushScope(); } condition BXSL_RIGHT_PARENTHESIS statement_no_new_scope
        { pc->CheckCondition($4.node); $$ = Node(pc->NewWhileLoopNode(LOOP_WHILE, $4.node, $6.node)); pc->PopScope(); }
    | BXSL_DO statement BXSL_WHILE BXSL_LEFT_PARENTHESIS expression BXSL_RIGHT_PARENTHESIS BXSL_SEMICOLON
        { pc->CheckCondition($5.node); $$ = Node(pc->NewWhileLoopNode(LOOP_DO_WHILE, $5.node, $2.node)); }
    | BXSL_FOR BXSL_LEFT_PARENTHESIS { pc->PushScope(); } for_init_statement for_rest_statement BXSL_RIGHT_PARENTHESIS statement_no_new_scope
        { $$ = Node(pc->NewForLoopNode($4.node, $5.node, $5.node2, $7.node)); pc->PopScope(); }
    ;

for_init_statement
    : expression_statement
    | declaration_statement
    ;

conditionopt
    : condition { $$ = $1; pc->CheckCondition($1.node); }
    | %empty { $$ = Node(nullptr); }
    ;

for_rest_statement
    : conditionopt BXSL_SEMICOLON { $$.node = $1.node; $$.node2 = nullptr; }
    | conditionopt BXSL_SEMICOLON expression { $$.node = $1.node; $$.node2 = $3.node; }
    ;

jump_statement
    : BXSL_CONTINUE BXSL_SEMICOLON { $$ = Node(pc->NewJumpNode(CODE_CONTINUE, nullptr, $1.index)); }
    | BXSL_BREAK BXSL_SEMICOLON { $$ = Node(pc->NewJumpNode(CODE_BREAK, nullptr, $1.index)); }
    | BXSL_RETURN BXSL_SEMICOLON
        { JumpNode* jump = pc->NewJumpNode(CODE_RETURN, nullptr, $1.index); pc->CheckReturn(jump); $$ = Node(jump); }
    | BXSL_RETURN expression BXSL_SEMICOLON
        { JumpNode* jump = pc->NewJumpNode(CODE_RETURN, $2.node, $1.index); pc->CheckReturn(jump); $$ = Node(jump); }
    | BXSL_DISCARD BXSL_SEMICOLON { pc->CheckPixelOnly($1.index); $$ = Node(pc->NewJumpNode(CODE_DISCARD, nullptr, $1.index)); }
    ;

translation_unit
    : external_declaration
        { ListNode* list = pc->NewListNode(CODE_STATEMENT_LIST); pc->AppendChild(list, $1.node); pc->SetRoot(list); $$ = Node(list); }
    | translation_unit external_declaration { $$ = $1; pc->AppendChild($1.node, $2.node); }
    ;

external_declaration
    : function_definition
    | declaration
    ;

function_definition
    : function_prototype
        { FunctionNode* f = static_cast<FunctionNode*>($1.node); pc->DeclareFunction(f, true); pc->BeginFunctionBody(f); }
      compound_statement_no_new_scope
        { $$ = $1; pc->AppendChild($1.node, $3.node); pc->EndFunctionBodyChecked(); pc->PopScope(); }
    ;

%%

namespace ShaderTool {

int ParseBXSL(ParseContext* pc) { return bxyyparse(pc); }

int BXSLTokenKind(int code) {
    static const int kKinds[] = {
        BXSL_BOOL, BXSL_FLOAT, BXSL_FLOAT2, BXSL_FLOAT2X2, BXSL_FLOAT3, BXSL_FLOAT3X3, BXSL_FLOAT4, BXSL_FLOAT4X4,
        BXSL_INT, BXSL_INT2, BXSL_INT3, BXSL_INT4, BXSL_UINT, BXSL_UINT2, BXSL_UINT3, BXSL_UINT4, BXSL_VOID,
        BXSL_TEXTURE2D, BXSL_TEXTURE3D, BXSL_TEXTURECUBE, BXSL_USER_TYPE, BXSL_BREAK, BXSL_CONST, BXSL_CONTINUE,
        BXSL_DISCARD, BXSL_DO, BXSL_ELSE, BXSL_FOR, BXSL_IF, BXSL_RETURN, BXSL_STRUCT, BXSL_WHILE,
        BXYYUNDEF, BXYYUNDEF, BXYYUNDEF, BXYYUNDEF, BXYYUNDEF, BXYYUNDEF,  /* 288-293 directive words */
        BXSL_BOOL_CONSTANT, BXSL_FLOAT_CONSTANT, BXSL_IDENTIFIER, BXSL_INT_CONSTANT, BXYYUNDEF /* string */,
        BXSL_UINT_CONSTANT, BXSL_AMPERSAND, BXSL_CARET, BXSL_DECREASE_OP, BXSL_INCREASE_OP,
        BXSL_GREATER_THAN_EQUAL_OP, BXSL_LEFT_SHIFT_OP, BXSL_LESS_THAN_EQUAL_OP, BXSL_EQUAL_OP, BXSL_NOT_EQUAL_OP,
        BXSL_LOGICAL_AND_OP, BXSL_LOGICAL_OR_OP, BXSL_RIGHT_SHIFT_OP, BXSL_VERTICAL_BAR, BXSL_ASSIGN_ADD,
        BXSL_ASSIGN_AND, BXSL_ASSIGN_DIVIDE, BXSL_ASSIGN_LEFT_SHIFT, BXSL_ASSIGN_MODULO, BXSL_ASSIGN_MULTIPLY,
        BXSL_ASSIGN_OR, BXSL_ASSIGN_RIGHT_SHIFT, BXSL_ASSIGN_SUBTRACT, BXSL_ASSIGN_XOR, BXYYUNDEF /* defined */,
        BXSL_ASTERISK, BXSL_COLON, BXSL_COMMA, BXSL_DASH, BXSL_EQUAL, BXSL_EXCLAMATION, BXSL_PERCENT, BXSL_PERIOD,
        BXYYUNDEF /* # */, BXSL_PLUS, BXSL_QUESTION, BXSL_SEMICOLON, BXSL_SLASH, BXSL_TILDE, BXSL_LEFT_BRACE,
        BXSL_LEFT_BRACKET, BXSL_LEFT_CHEVRON, BXSL_LEFT_PARENTHESIS, BXSL_RIGHT_BRACE, BXSL_RIGHT_BRACKET,
        BXSL_RIGHT_CHEVRON, BXSL_RIGHT_PARENTHESIS, BXYYUNDEF /* non-directive line */, BXSL_RESERVED};
    if (code <= 0) return BXYYEOF;
    if (code < 256 || code > 347) return BXYYUNDEF;
    return kKinds[code - 256];
}

}  // namespace ShaderTool
