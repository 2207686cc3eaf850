// The operator signature table: for every operator kind, the operand types it accepts and the
// type it yields, as rows tried in order (the first row that accepts the operands wins, so the
// order of the rows is part of the language).
#pragma once

#include <cstdint>

#include "base/util/array.h"
#include "shadertool/descriptions/shader_types.h"

namespace ShaderTool {

enum OperatorKind : int32_t {
    OPERATOR_BITWISE_NOT = 0,        // ~
    OPERATOR_PARENTHESES = 1,        // ()
    OPERATOR_LOGICAL_NOT = 2,        // !
    OPERATOR_NEGATE = 3,             // unary -
    OPERATOR_UNARY_PLUS = 4,         // unary +
    OPERATOR_POSTFIX_DECREMENT = 5,  // --
    OPERATOR_POSTFIX_INCREMENT = 6,  // ++
    OPERATOR_PREFIX_DECREMENT = 7,   // --
    OPERATOR_PREFIX_INCREMENT = 8,   // ++
    OPERATOR_ADD = 9,
    OPERATOR_ASSIGN = 10,
    OPERATOR_ASSIGN_ADD = 11,
    OPERATOR_ASSIGN_AND = 12,
    OPERATOR_ASSIGN_DIVIDE = 13,
    OPERATOR_ASSIGN_LEFT_SHIFT = 14,
    OPERATOR_ASSIGN_MODULO = 15,
    OPERATOR_ASSIGN_MULTIPLY = 16,
    OPERATOR_ASSIGN_OR = 17,
    OPERATOR_ASSIGN_RIGHT_SHIFT = 18,
    OPERATOR_ASSIGN_SUBTRACT = 19,
    OPERATOR_ASSIGN_XOR = 20,
    OPERATOR_BITWISE_AND = 21,
    OPERATOR_BITWISE_OR = 22,
    OPERATOR_BITWISE_XOR = 23,
    OPERATOR_DIVIDE = 24,
    OPERATOR_EQUAL = 25,
    OPERATOR_GREATER = 26,
    OPERATOR_GREATER_EQUAL = 27,
    OPERATOR_LEFT_SHIFT = 28,
    OPERATOR_LESS = 29,
    OPERATOR_LESS_EQUAL = 30,
    OPERATOR_LOGICAL_AND = 31,
    OPERATOR_LOGICAL_OR = 32,
    OPERATOR_MEMBER = 33,
    OPERATOR_MODULO = 34,
    OPERATOR_MULTIPLY = 35,
    OPERATOR_NOT_EQUAL = 36,
    OPERATOR_RIGHT_SHIFT = 37,
    OPERATOR_INDEX = 38,
    OPERATOR_SUBTRACT = 39,
    OPERATOR_CONDITION = 40,     // ?
    OPERATOR_ALTERNATIVES = 41,  // :
};
constexpr int OPERATOR_KIND_COUNT = 42;

// The spelling of a node code: operators 0-41, "" for 42, the jumps "break", "continue",
// "discard", "return" for 43-46; the empty text for anything else.
const char* GetOperatorName(int32_t code);

struct OperatorSignature {
    TypeDescriptor left;
    TypeDescriptor right;  // void for unary operators
    TypeDescriptor result;
};

class OperatorSignatureTable {
public:
    BXArray<OperatorSignature> lists[OPERATOR_KIND_COUNT];

    void Fill();
    void AddRow(int32_t kind, const TypeDescriptor& result, const TypeDescriptor& left, const TypeDescriptor& right);
    int RowCount() const;
};

}  // namespace ShaderTool
