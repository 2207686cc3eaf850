/* The preprocessor's directive grammar. Every symbol's value is an index into the running
   preprocessor's value arena; the actions are one call each into the Preprocessor. The two
   shift/reduce conflicts are the empty translation unit against its first declaration, both
   resolved by shifting. */
%require "3.8"
%define api.pure full
%define api.prefix {ppyy}
%define api.value.type {int}
%parse-param {ShaderTool::Preprocessor* pp}
%lex-param {ShaderTool::Preprocessor* pp}
%expect 2

%code requires {
namespace ShaderTool {
class Preprocessor;
}
}

%code {
#include "shadertool/front_end/preprocessor.h"

static int ppyylex(PPYYSTYPE* value, ShaderTool::Preprocessor* pp) { return pp->Lex(value); }
static void ppyyerror(ShaderTool::Preprocessor* pp, const char* message) { pp->SyntaxError(message); }
}

%token PP_DEFINE PP_ELIF PP_ELSE PP_ENDIF PP_IF PP_INCLUDE
%token PP_FLOAT_CONSTANT PP_IDENTIFIER PP_INT_CONSTANT PP_STRING_LITERAL PP_DEFINED_OP
%token PP_GREATER_THAN_EQUAL_OP PP_LESS_THAN_EQUAL_OP PP_EQUAL_OP PP_NOT_EQUAL_OP
%token PP_LOGICAL_AND_OP PP_LOGICAL_OR_OP PP_ASTERISK PP_COMMA PP_DASH PP_EXCLAMATION
%token PP_HASH PP_PLUS PP_SLASH PP_LEFT_CHEVRON PP_RIGHT_CHEVRON
%token PP_LEFT_PARENTHESIS PP_RIGHT_PARENTHESIS PP_NON_PREPROCESSOR_LINE PP_RESERVED

%start translation_unit

%%

constant
    : PP_FLOAT_CONSTANT { $$ = pp->TokenValue($1, ShaderTool::VALUE_FLOAT); }
    | PP_IDENTIFIER { $$ = pp->TokenValue($1, ShaderTool::VALUE_TEXT); }
    | PP_INT_CONSTANT { $$ = pp->TokenValue($1, ShaderTool::VALUE_INT); }
    ;

primary_expression
    : constant { $$ = pp->ResolveConstant($1); }
    | PP_LEFT_PARENTHESIS expression PP_RIGHT_PARENTHESIS { $$ = $2; }
    ;

postfix_expression
    : primary_expression { $$ = $1; }
    | function_call { $$ = pp->EvaluateCall($1); }
    ;

function_call
    : function_call_header_with_parameters PP_RIGHT_PARENTHESIS { $$ = $1; }
    | function_call_header_no_parameters PP_RIGHT_PARENTHESIS { $$ = $1; }
    ;

function_call_header_no_parameters
    : function_call_header { $$ = $1; }
    ;

function_call_header_with_parameters
    : function_call_header PP_STRING_LITERAL { $$ = pp->AddArgument($1, $2, true); }
    | function_call_header logical_or_expression { $$ = pp->AddArgument($1, $2, false); }
    | function_call_header_with_parameters PP_COMMA PP_STRING_LITERAL { $$ = pp->AddArgument($1, $3, true); }
    | function_call_header_with_parameters PP_COMMA logical_or_expression { $$ = pp->AddArgument($1, $3, false); }
    ;

function_call_header
    : PP_IDENTIFIER PP_LEFT_PARENTHESIS { $$ = pp->BeginCall($1); }
    ;

unary_expression
    : postfix_expression { $$ = $1; }
    | PP_DEFINED_OP PP_LEFT_PARENTHESIS PP_IDENTIFIER PP_RIGHT_PARENTHESIS { $$ = pp->Defined($3); }
    | PP_DASH unary_expression { $$ = pp->Negate($1, $2); }
    | PP_EXCLAMATION unary_expression { $$ = pp->LogicalNot($1, $2); }
    ;

multiplicative_expression
    : unary_expression { $$ = $1; }
    | multiplicative_expression PP_ASTERISK unary_expression { $$ = pp->Binary($2, $1, $3); }
    | multiplicative_expression PP_SLASH unary_expression { $$ = pp->Binary($2, $1, $3); }
    ;

additive_expression
    : multiplicative_expression { $$ = $1; }
    | additive_expression PP_PLUS multiplicative_expression { $$ = pp->Binary($2, $1, $3); }
    | additive_expression PP_DASH multiplicative_expression { $$ = pp->Binary($2, $1, $3); }
    ;

relational_expression
    : additive_expression { $$ = $1; }
    | relational_expression PP_LEFT_CHEVRON additive_expression { $$ = pp->Binary($2, $1, $3); }
    | relational_expression PP_RIGHT_CHEVRON additive_expression { $$ = pp->Binary($2, $1, $3); }
    | relational_expression PP_LESS_THAN_EQUAL_OP additive_expression { $$ = pp->Binary($2, $1, $3); }
    | relational_expression PP_GREATER_THAN_EQUAL_OP additive_expression { $$ = pp->Binary($2, $1, $3); }
    ;

equality_expression
    : relational_expression { $$ = $1; }
    | equality_expression PP_EQUAL_OP relational_expression { $$ = pp->Binary($2, $1, $3); }
    | equality_expression PP_NOT_EQUAL_OP relational_expression { $$ = pp->Binary($2, $1, $3); }
    ;

logical_and_expression
    : equality_expression { $$ = $1; }
    | logical_and_expression PP_LOGICAL_AND_OP equality_expression { $$ = pp->Binary($2, $1, $3); }
    ;

logical_or_expression
    : logical_and_expression { $$ = $1; }
    | logical_or_expression PP_LOGICAL_OR_OP logical_and_expression { $$ = pp->Binary($2, $1, $3); }
    ;

expression
    : logical_or_expression { $$ = $1; }
    ;

define_directive_declaration
    : PP_HASH PP_DEFINE PP_IDENTIFIER { pp->DefineInteger($3); }
    | PP_HASH PP_DEFINE PP_IDENTIFIER PP_STRING_LITERAL { pp->DefineLiteral($3, $4); }
    | PP_HASH PP_DEFINE PP_IDENTIFIER expression { pp->DefineValue($3, $4); }
    ;

elif_directive_declaration
    : PP_HASH PP_ELIF expression { pp->Elif($2, $3); }
    ;

else_directive_declaration
    : PP_HASH PP_ELSE { pp->Else($2); }
    ;

endif_directive_declaration
    : PP_HASH PP_ENDIF { pp->Endif($2); }
    ;

if_directive_declaration
    : PP_HASH PP_IF expression { pp->If($2, $3); }
    ;

include_declaration
    : PP_HASH PP_INCLUDE PP_STRING_LITERAL { if (!pp->IncludeString($2, $3)) YYABORT; }
    | PP_HASH PP_INCLUDE constant { if (!pp->IncludeConstant($2, $3)) YYABORT; }
    ;

directive_declaration
    : define_directive_declaration
    | elif_directive_declaration
    | else_directive_declaration
    | endif_directive_declaration
    | if_directive_declaration
    | include_declaration
    ;

non_preprocessor_line
    : PP_NON_PREPROCESSOR_LINE { pp->PlainLine(); }
    ;

declaration
    : directive_declaration
    | non_preprocessor_line
    ;

translation_unit
    : %empty
    | declaration
    | translation_unit declaration
    ;

%%

namespace ShaderTool {

int ParseDirectives(Preprocessor* pp) { return ppyyparse(pp); }

int DirectiveTokenKind(int code) {
    switch (code) {
        case 288: return PP_DEFINE;
        case 289: return PP_ELIF;
        case 290: return PP_ELSE;
        case 291: return PP_ENDIF;
        case 292: return PP_IF;
        case 293: return PP_INCLUDE;
        case 295: return PP_FLOAT_CONSTANT;
        case 296: return PP_IDENTIFIER;
        case 297: return PP_INT_CONSTANT;
        case 298: return PP_STRING_LITERAL;
        case 304: return PP_GREATER_THAN_EQUAL_OP;
        case 306: return PP_LESS_THAN_EQUAL_OP;
        case 307: return PP_EQUAL_OP;
        case 308: return PP_NOT_EQUAL_OP;
        case 309: return PP_LOGICAL_AND_OP;
        case 310: return PP_LOGICAL_OR_OP;
        case 323: return PP_DEFINED_OP;
        case 324: return PP_ASTERISK;
        case 326: return PP_COMMA;
        case 327: return PP_DASH;
        case 329: return PP_EXCLAMATION;
        case 332: return PP_HASH;
        case 333: return PP_PLUS;
        case 336: return PP_SLASH;
        case 340: return PP_LEFT_CHEVRON;
        case 341: return PP_LEFT_PARENTHESIS;
        case 344: return PP_RIGHT_CHEVRON;
        case 345: return PP_RIGHT_PARENTHESIS;
        case 346: return PP_NON_PREPROCESSOR_LINE;
        default: return code <= 0 ? PPYYEOF : PPYYUNDEF;
    }
}

}  // namespace ShaderTool
