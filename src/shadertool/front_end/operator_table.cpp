/*
 * Lists, for each operator, the operand types it accepts and the type it yields, one row per
 * combination. Fill builds small sets of types, then runs them through lambdas that each write the
 * row pattern of a family of operators, and every row passes through AddRow into the list of its
 * operator kind. Unary operators have void as their right operand. Kinds that Fill does not
 * mention keep an empty list. GetOperatorName is independent of the rows and gives the source text
 * for an operator code.
 */
#include "shadertool/front_end/operator_table.h"

namespace ShaderTool {

namespace {

// The position is the operator code, so the order must match the operator constants: an entry
// inserted in the middle shifts the names after it. Texts repeat, as "-" does for the negation and
// the subtraction, so a text cannot be turned back into a code.
const char* const kOperatorNames[] = {
    "~",  "()", "!",  "-",  "+",  "--", "++", "--", "++", "+",  "=",  "+=", "&=", "/=", "<<=", "%=", "*=",
    "|=", ">>=", "-=", "^=", "&", "|",  "^",  "/",  "==", ">",  ">=", "<<", "<",  "<=", "&&",  "||", ".",
    "%",  "*",  "!=", ">>", "[]", "-", "?",  ":",  "",   "break", "continue", "discard", "return"};

TypeDescriptor Scalar(BaseType base) { return TypeDescriptor(base, 1, 0, 0, false); }
TypeDescriptor Vector(BaseType base, int size) { return TypeDescriptor(base, size, 0, 0, false); }
TypeDescriptor Matrix(int size) { return TypeDescriptor(size, 0, 0, false); }
// Fills the right operand of unary rows.
TypeDescriptor Void() { return TypeDescriptor(BASE_TYPE_VOID, 1, 0, 0, false); }

// The scalar of a vector, float for a matrix.
TypeDescriptor ScalarOf(const TypeDescriptor& type) {
    return Scalar(type.matrixSize > 0 ? BASE_TYPE_FLOAT : static_cast<BaseType>(type.baseType));
}

// Sixteen types: four scalars, nine vectors and three square matrices. Bool has to stay first
// because Numeric removes it by position.
BXArray<TypeDescriptor> All() {
    BXArray<TypeDescriptor> types;
    types.Push(Scalar(BASE_TYPE_BOOL));
    types.Push(Scalar(BASE_TYPE_INT));
    types.Push(Scalar(BASE_TYPE_UINT));
    types.Push(Scalar(BASE_TYPE_FLOAT));
    for (BaseType base : {BASE_TYPE_INT, BASE_TYPE_UINT, BASE_TYPE_FLOAT})
        for (int n = 2; n <= 4; ++n) types.Push(Vector(base, n));
    for (int n = 2; n <= 4; ++n) types.Push(Matrix(n));
    return types;
}

BXArray<TypeDescriptor> Numeric() {
    BXArray<TypeDescriptor> all = All();
    // Drops bool, which leaves fifteen types.
    all.RemoveAt(0);
    return all;
}

BXArray<TypeDescriptor> Integer() {
    BXArray<TypeDescriptor> types;
    types.Push(Scalar(BASE_TYPE_INT));
    types.Push(Scalar(BASE_TYPE_UINT));
    for (BaseType base : {BASE_TYPE_INT, BASE_TYPE_UINT})
        for (int n = 2; n <= 4; ++n) types.Push(Vector(base, n));
    return types;
}

// Matrices are included despite the name: twelve types that have elements, nine vectors and three
// matrices.
BXArray<TypeDescriptor> Vectors() {
    BXArray<TypeDescriptor> types;
    for (BaseType base : {BASE_TYPE_INT, BASE_TYPE_UINT, BASE_TYPE_FLOAT})
        for (int n = 2; n <= 4; ++n) types.Push(Vector(base, n));
    for (int n = 2; n <= 4; ++n) types.Push(Matrix(n));
    return types;
}

}  // namespace

const char* GetOperatorName(int32_t code) {
    const int count = static_cast<int>(sizeof(kOperatorNames) / sizeof(kOperatorNames[0]));
    // Both ends are checked, so a negative or too large code never reads outside the table.
    return code >= 0 && code < count ? kOperatorNames[code] : "";
}

// The result comes first in the arguments, ahead of the operands; swapping them still compiles, as
// all three have the same type. A kind out of range is dropped silently.
void OperatorSignatureTable::AddRow(int32_t kind, const TypeDescriptor& result, const TypeDescriptor& left,
                                    const TypeDescriptor& right) {
    if (kind < 0 || kind >= OPERATOR_KIND_COUNT) return;
    OperatorSignature row;
    row.left = left;
    row.right = right;
    row.result = result;
    lists[kind].Push(row);
}

int OperatorSignatureTable::RowCount() const {
    int rows = 0;
    for (const auto& list : lists) rows += list.Count();
    return rows;
}

// Appends to the lists without clearing them, so a second call on the same table would double
// every row.
void OperatorSignatureTable::Fill() {
    const BXArray<TypeDescriptor> all = All();
    const BXArray<TypeDescriptor> numeric = Numeric();
    const BXArray<TypeDescriptor> integer = Integer();
    const BXArray<TypeDescriptor> vectors = Vectors();
    const TypeDescriptor boolean = Scalar(BASE_TYPE_BOOL);
    const TypeDescriptor none = Void();
    const BaseType scalarBases[] = {BASE_TYPE_INT, BASE_TYPE_UINT, BASE_TYPE_FLOAT};

    auto sameForEach = [&](int kind, const BXArray<TypeDescriptor>& types) {
        for (int i = 0; i < types.Count(); ++i) AddRow(kind, types[i], types[i], types[i]);
    };
    auto unaryForEach = [&](int kind, const BXArray<TypeDescriptor>& types) {
        for (int i = 0; i < types.Count(); ++i) AddRow(kind, types[i], types[i], none);
    };
    // Both operands share one base type; a mix such as int with float gets no row. The float pair
    // is optional because modulo is for integers only.
    auto scalarPairs = [&](int kind, bool withFloat) {
        AddRow(kind, Scalar(BASE_TYPE_INT), Scalar(BASE_TYPE_INT), Scalar(BASE_TYPE_INT));
        AddRow(kind, Scalar(BASE_TYPE_UINT), Scalar(BASE_TYPE_UINT), Scalar(BASE_TYPE_UINT));
        if (withFloat) AddRow(kind, Scalar(BASE_TYPE_FLOAT), Scalar(BASE_TYPE_FLOAT), Scalar(BASE_TYPE_FLOAT));
    };
    // +=, /=, -= and, with the row-vector products, *=.
    auto compound = [&](int kind, bool rowVectorProducts) {
        scalarPairs(kind, true);
        for (int i = 0; i < vectors.Count(); ++i) {
            const TypeDescriptor& v = vectors[i];
            // The right side may be one scalar or the full type, and the result is the type on the
            // left, as it is stored back there. For float3 and *= this gives float3 with float,
            // with float3 and, from the row below, with float3x3.
            AddRow(kind, v, v, ScalarOf(v));
            AddRow(kind, v, v, v);
            // The list also holds integer vectors and matrices; the tests keep the product to
            // float vectors, whose size picks the matrix.
            if (rowVectorProducts && v.baseType == BASE_TYPE_FLOAT && v.vectorSize >= 2)
                AddRow(kind, v, v, Matrix(v.vectorSize));
        }
    };
    // Serves both % and %=, so the scalar may stand only on the right: int3 % int has a row, int %
    // int3 has none.
    auto modulo = [&](int kind) {
        scalarPairs(kind, false);
        for (BaseType base : {BASE_TYPE_INT, BASE_TYPE_UINT}) {
            for (int n = 2; n <= 4; ++n) {
                AddRow(kind, Vector(base, n), Vector(base, n), Scalar(base));
                AddRow(kind, Vector(base, n), Vector(base, n), Vector(base, n));
            }
        }
    };
    // + and, with the row-vector products, *.
    auto additive = [&](int kind, bool rowVectorProducts) {
        scalarPairs(kind, true);
        for (BaseType base : {BASE_TYPE_INT, BASE_TYPE_UINT}) {
            // Unlike the compound forms, a scalar may also stand on the left here, and the result
            // takes the size of the vector.
            for (int n = 2; n <= 4; ++n) AddRow(kind, Vector(base, n), Scalar(base), Vector(base, n));
            for (int n = 2; n <= 4; ++n) {
                AddRow(kind, Vector(base, n), Vector(base, n), Scalar(base));
                AddRow(kind, Vector(base, n), Vector(base, n), Vector(base, n));
            }
        }
        for (int n = 2; n <= 4; ++n) {
            TypeDescriptor v = Vector(BASE_TYPE_FLOAT, n);
            AddRow(kind, v, Scalar(BASE_TYPE_FLOAT), v);
            AddRow(kind, v, v, Scalar(BASE_TYPE_FLOAT));
            AddRow(kind, v, v, v);
            // A vector is multiplied by a matrix only from the left, as a row vector: float4 *
            // float4x4 gives float4, while float4x4 * float4 has no row.
            if (rowVectorProducts) AddRow(kind, v, v, Matrix(n));
        }
        for (int n = 2; n <= 4; ++n) {
            AddRow(kind, Matrix(n), Scalar(BASE_TYPE_FLOAT), Matrix(n));
            AddRow(kind, Matrix(n), Matrix(n), Scalar(BASE_TYPE_FLOAT));
            AddRow(kind, Matrix(n), Matrix(n), Matrix(n));
        }
    };
    // - and, without a scalar on the left of a matrix, /.
    auto subtractive = [&](int kind, bool scalarLeftOfMatrix) {
        scalarPairs(kind, true);
        for (BaseType base : scalarBases) {
            for (int n = 2; n <= 4; ++n) {
                AddRow(kind, Vector(base, n), Scalar(base), Vector(base, n));
                AddRow(kind, Vector(base, n), Vector(base, n), Scalar(base));
                AddRow(kind, Vector(base, n), Vector(base, n), Vector(base, n));
            }
        }
        for (int n = 2; n <= 4; ++n) {
            // Set for subtraction only: float - float3x3 has a row, float / float3x3 has none.
            if (scalarLeftOfMatrix) AddRow(kind, Matrix(n), Scalar(BASE_TYPE_FLOAT), Matrix(n));
            AddRow(kind, Matrix(n), Matrix(n), Scalar(BASE_TYPE_FLOAT));
            AddRow(kind, Matrix(n), Matrix(n), Matrix(n));
        }
    };

    unaryForEach(OPERATOR_BITWISE_NOT, integer);
    AddRow(OPERATOR_LOGICAL_NOT, boolean, boolean, none);
    for (int kind : {OPERATOR_POSTFIX_DECREMENT, OPERATOR_POSTFIX_INCREMENT, OPERATOR_PREFIX_DECREMENT,
                     OPERATOR_PREFIX_INCREMENT})
        unaryForEach(kind, numeric);
    additive(OPERATOR_ADD, false);
    // Both sides must have exactly the same type, so any conversion has to happen before a row can
    // fit.
    sameForEach(OPERATOR_ASSIGN, all);
    compound(OPERATOR_ASSIGN_ADD, false);
    compound(OPERATOR_ASSIGN_DIVIDE, false);
    compound(OPERATOR_ASSIGN_SUBTRACT, false);
    compound(OPERATOR_ASSIGN_MULTIPLY, true);
    modulo(OPERATOR_ASSIGN_MODULO);
    modulo(OPERATOR_MODULO);
    // Shifts follow the same pattern as the bitwise operators, so the shift count has the type of
    // the shifted value: int3 << int3 has a row, int3 << int has none.
    for (int kind : {OPERATOR_ASSIGN_AND, OPERATOR_ASSIGN_LEFT_SHIFT, OPERATOR_ASSIGN_OR, OPERATOR_ASSIGN_RIGHT_SHIFT,
                     OPERATOR_ASSIGN_XOR, OPERATOR_BITWISE_AND, OPERATOR_BITWISE_OR, OPERATOR_BITWISE_XOR,
                     OPERATOR_LEFT_SHIFT, OPERATOR_RIGHT_SHIFT})
        sameForEach(kind, integer);
    subtractive(OPERATOR_DIVIDE, false);
    subtractive(OPERATOR_SUBTRACT, true);
    // Comparing whole vectors or matrices gives one bool, not one per component.
    for (int kind : {OPERATOR_EQUAL, OPERATOR_NOT_EQUAL})
        for (int i = 0; i < all.Count(); ++i) AddRow(kind, boolean, all[i], all[i]);
    // Ordering is for scalars only, bool excluded; vectors have no rows here.
    for (int kind : {OPERATOR_GREATER, OPERATOR_GREATER_EQUAL, OPERATOR_LESS, OPERATOR_LESS_EQUAL})
        for (BaseType base : scalarBases) AddRow(kind, boolean, Scalar(base), Scalar(base));
    for (int kind : {OPERATOR_LOGICAL_AND, OPERATOR_LOGICAL_OR}) AddRow(kind, boolean, boolean, boolean);
    additive(OPERATOR_MULTIPLY, true);
    {
        // Eleven types; uint and its vectors are left out, so they cannot be negated directly.
        BXArray<TypeDescriptor> negatable;
        negatable.Push(Scalar(BASE_TYPE_INT));
        negatable.Push(Scalar(BASE_TYPE_FLOAT));
        for (BaseType base : {BASE_TYPE_INT, BASE_TYPE_FLOAT})
            for (int n = 2; n <= 4; ++n) negatable.Push(Vector(base, n));
        for (int n = 2; n <= 4; ++n) negatable.Push(Matrix(n));
        unaryForEach(OPERATOR_NEGATE, negatable);
    }
    {
        BXArray<TypeDescriptor> plus;
        plus.Push(Scalar(BASE_TYPE_INT));
        for (int n = 2; n <= 4; ++n) plus.Push(Vector(BASE_TYPE_INT, n));
        unaryForEach(OPERATOR_UNARY_PLUS, plus);
    }
    for (int i = 0; i < vectors.Count(); ++i) {
        const TypeDescriptor& v = vectors[i];
        // Indexing a matrix gives a float vector of its size, so float3x3 yields float3 and a
        // second index yields float. Indexing a vector gives its scalar.
        TypeDescriptor element = v.matrixSize > 0 ? Vector(BASE_TYPE_FLOAT, v.matrixSize) : ScalarOf(v);
        // Int and uint indices both get a row, which makes 24 rows for the twelve types.
        AddRow(OPERATOR_INDEX, element, v, Scalar(BASE_TYPE_INT));
        AddRow(OPERATOR_INDEX, element, v, Scalar(BASE_TYPE_UINT));
    }
    // The conditional expression is two binary operators. The alternatives pair two values of one
    // type and yield that type; the condition then takes a bool on the left and that result on the
    // right. With float3 values, ":" gives float3 from two float3, and "?" gives float3 from bool
    // and float3.
    for (int i = 0; i < all.Count(); ++i) AddRow(OPERATOR_CONDITION, all[i], boolean, all[i]);
    sameForEach(OPERATOR_ALTERNATIVES, all);
}

}  // namespace ShaderTool
