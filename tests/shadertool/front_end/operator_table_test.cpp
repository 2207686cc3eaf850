// The operator signature table: row counts per kind and the rows that fix the language.
#include <gtest/gtest.h>

#include <string>

#include "shadertool/front_end/operator_table.h"

using namespace ShaderTool;

namespace {

// "f3", "i", "fx4", "b", "u2", "v": enough to name every type of the table.
std::string Short(const TypeDescriptor& t) {
    // An unexpected base type becomes "?", which matches no expected name, so the test fails with
    // a readable message.
    const char* base = t.baseType == BASE_TYPE_BOOL    ? "b"
                       : t.baseType == BASE_TYPE_FLOAT ? "f"
                       : t.baseType == BASE_TYPE_INT   ? "i"
                       : t.baseType == BASE_TYPE_UINT  ? "u"
                       : t.baseType == BASE_TYPE_VOID  ? "v"
                                                       : "?";
    std::string name = base;
    // Matrices are handled first and return at once, so a vector size never reaches their name.
    if (t.matrixSize) return name + "x" + std::to_string(t.matrixSize);
    // Sizes 0 and 1 both give the bare letter, so a scalar is "i" and not "i1".
    if (t.vectorSize >= 2) name += std::to_string(t.vectorSize);
    return name;
}

// The result of the first row of the kind with exactly these operands, or "none".
std::string Result(const OperatorSignatureTable& table, int kind, const std::string& left, const std::string& right) {
    // Operands must match exactly, with no conversion tried. "none" therefore means that the table
    // has no such row, not that the language has no other way to accept the expression.
    const auto& rows = table.lists[kind];
    for (int i = 0; i < rows.Count(); ++i)
        if (Short(rows[i].left) == left && Short(rows[i].right) == right) return Short(rows[i].result);
    return "none";
}

class OperatorTableTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so Fill runs once on an empty table.
    void SetUp() override { table_.Fill(); }
    OperatorSignatureTable table_;
};

TEST_F(OperatorTableTest, RowCountsPerKind) {
    // Indexed by operator kind, so the order must follow the enumeration. The entries add up to
    // the 577 checked below; when a row is added, both numbers change.
    const int counts[OPERATOR_KIND_COUNT] = {8,  0,  1,  11, 4,  15, 15, 15, 15, 39, 16, 27, 8,  27,
                                             8,  14, 30, 8,  8,  27, 8,  8,  8,  8,  36, 16, 3,  3,
                                             8,  3,  3,  1,  1,  0,  14, 42, 16, 8,  24, 39, 16, 16};
    for (int kind = 0; kind < OPERATOR_KIND_COUNT; ++kind)
        EXPECT_EQ(table_.lists[kind].Count(), counts[kind]) << "kind " << kind << " " << GetOperatorName(kind);
    EXPECT_EQ(table_.RowCount(), 577);
    for (int kind = 0; kind < OPERATOR_KIND_COUNT; ++kind)
        for (int i = 0; i < table_.lists[kind].Count(); ++i) {
            const OperatorSignature& row = table_.lists[kind][i];
            // Checks all three types of a row, so the void that unary operators have as right
            // operand must be valid too. Rows describe bare types, without array size or
            // qualifiers.
            for (const TypeDescriptor* t : {&row.left, &row.right, &row.result}) {
                EXPECT_TRUE(t->IsValid()) << kind << ":" << i;
                EXPECT_EQ(t->arraySize, 0);
                EXPECT_EQ(t->qualifiers, 0);
            }
        }
}

TEST_F(OperatorTableTest, RowsThatFixTheLanguage) {
    struct Case {
        int kind;
        const char* left;
        const char* right;
        const char* result;
    };
    // Unary operators have "v" on the right. A vector multiplies a matrix from the left only: f3 *
    // fx3 gives f3, while the reverse has no row. Assignments need a result that fits the left
    // side, so f += f3 is missing although f + fx3 exists as a plain sum.
    const Case cases[] = {
        {OPERATOR_ADD, "i2", "i", "i2"},         {OPERATOR_ADD, "i", "i2", "i2"},
        {OPERATOR_ADD, "u", "u3", "u3"},         {OPERATOR_ADD, "f", "fx3", "fx3"},
        {OPERATOR_MULTIPLY, "f3", "fx3", "f3"},  {OPERATOR_MULTIPLY, "fx3", "f3", "none"},
        {OPERATOR_MULTIPLY, "fx4", "fx4", "fx4"}, {OPERATOR_ASSIGN_MULTIPLY, "f4", "fx4", "f4"},
        {OPERATOR_ASSIGN_MULTIPLY, "fx4", "f4", "none"}, {OPERATOR_ASSIGN_ADD, "f", "f3", "none"},
        {OPERATOR_NEGATE, "u2", "v", "none"},    {OPERATOR_NEGATE, "fx2", "v", "fx2"},
        {OPERATOR_UNARY_PLUS, "f", "v", "none"}, {OPERATOR_UNARY_PLUS, "i3", "v", "i3"},
        {OPERATOR_INDEX, "fx4", "i", "f4"},      {OPERATOR_INDEX, "u3", "u", "u"},
        {OPERATOR_INDEX, "f", "i", "none"},      {OPERATOR_LEFT_SHIFT, "i3", "i3", "i3"},
        {OPERATOR_LEFT_SHIFT, "i3", "i", "none"}, {OPERATOR_BITWISE_AND, "i", "u", "none"},
        {OPERATOR_EQUAL, "b", "b", "b"},         {OPERATOR_EQUAL, "fx2", "fx2", "b"},
        {OPERATOR_LESS, "b", "b", "none"},       {OPERATOR_LESS, "f2", "f2", "none"},
        {OPERATOR_DIVIDE, "f", "fx2", "none"},   {OPERATOR_DIVIDE, "fx2", "f", "fx2"},
        {OPERATOR_SUBTRACT, "f", "fx2", "fx2"},  {OPERATOR_MODULO, "f", "f", "none"},
        {OPERATOR_MODULO, "u4", "u", "u4"},      {OPERATOR_ASSIGN_MODULO, "i", "i2", "none"},
        {OPERATOR_CONDITION, "b", "fx4", "fx4"}, {OPERATOR_ALTERNATIVES, "u2", "u2", "u2"},
        {OPERATOR_LOGICAL_NOT, "b", "v", "b"},   {OPERATOR_BITWISE_NOT, "f", "v", "none"},
        {OPERATOR_PREFIX_INCREMENT, "b", "v", "none"}, {OPERATOR_POSTFIX_DECREMENT, "fx3", "v", "fx3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Result(table_, c.kind, c.left, c.right), c.result)
            << c.left << " " << GetOperatorName(c.kind) << " " << c.right;
    // The first row wins: int + int comes before any vector row.
    EXPECT_EQ(Short(table_.lists[OPERATOR_ADD][0].left), "i");
    // Index 24 is the 25th row. It pins the place of the vector-matrix products, since a row
    // inserted before them would shift it.
    EXPECT_EQ(Short(table_.lists[OPERATOR_MULTIPLY][24].right), "fx2") << "row-vector product right after f2 * f2";
}

TEST(OperatorNamesTest, Spellings) {
    EXPECT_STREQ(GetOperatorName(OPERATOR_ASSIGN_LEFT_SHIFT), "<<=");
    EXPECT_STREQ(GetOperatorName(OPERATOR_INDEX), "[]");
    EXPECT_STREQ(GetOperatorName(OPERATOR_ALTERNATIVES), ":");
    // Names have a gap: 42 has none, while 46 further on is "return". Numbers without a name,
    // including -1 and 47, must give an empty string and not null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(GetOperatorName(42), "");
    EXPECT_STREQ(GetOperatorName(46), "return");
    EXPECT_STREQ(GetOperatorName(47), "");
    EXPECT_STREQ(GetOperatorName(-1), "");
}

}  // namespace
