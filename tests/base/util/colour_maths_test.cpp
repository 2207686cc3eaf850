// Hex colours, the numeric helpers and the 4 x 4 matrix operations; inverses and products are
// checked against numpy (matrix_cases.inc).
#include "base/util/colour.h"
#include "base/util/maths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>

namespace {

// Parsed components lie between 0 and 1, so these negative values can only survive if the parser
// did not write to the colour.
constexpr BXColor kUnchanged = {-1.0f, -2.0f, -3.0f, -4.0f};

// After one optional '#', six digits set red, green and blue with alpha 1, and eight also set
// alpha. An odd seventh or a ninth digit is ignored, and fewer than six leave the colour as it
// was. A bad digit counts as 0 within its pair: "1g" is 0x10, or 16. In "##FF8000" the second '#'
// is such a digit, so the pairs are "#F", "F8" and "00".
TEST(HexColor, Parses) {
    struct Case {
        const char* text;
        BXColor expected;
    } cases[] = {
        {"#FF8000", {1.0f, 128 / 255.0f, 0.0f, 1.0f}},
        {"ff800080", {1.0f, 128 / 255.0f, 0.0f, 128 / 255.0f}},
        {"GG0000", {0.0f, 0.0f, 0.0f, 1.0f}},                 // not a digit: 0
        {"1g2h3i", {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f}},
        {"#00fF00Ff", {0.0f, 1.0f, 0.0f, 1.0f}},
        {"#0a0B0c0D", {10 / 255.0f, 11 / 255.0f, 12 / 255.0f, 13 / 255.0f}},
        {"#1234567", {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1.0f}},        // 7: no alpha
        {"#123456789", {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0x78 / 255.0f}},
        {"##FF8000", {0x0F / 255.0f, 0xF8 / 255.0f, 0.0f, 1.0f}},  // only one '#' is skipped
        {"#FFF", kUnchanged},
        {"12345", kUnchanged},
        {"#", kUnchanged},
        {"", kUnchanged},
        {nullptr, kUnchanged},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a colour from the case before cannot pass for an unchanged
        // one.
        BXColor colour = kUnchanged;
        BXI_ParseHexColor(&colour, c.text);
        const char* text = c.text ? c.text : "(null)";
        // One step of a component is 1 / 255, about 0.004, so this tolerance absorbs float
        // rounding but not a wrong digit.
        EXPECT_NEAR(colour.r, c.expected.r, 1e-6) << text;
        EXPECT_NEAR(colour.g, c.expected.g, 1e-6) << text;
        EXPECT_NEAR(colour.b, c.expected.b, 1e-6) << text;
        EXPECT_NEAR(colour.a, c.expected.a, 1e-6) << text;
    }
}

TEST(Numbers, SquareRootAndPowerOfTwo) {
    struct Root {
        float value;
        float root;
    } roots[] = {{4.0f, 2.0f}, {2.0f, 1.41421356f}, {0.25f, 0.5f}, {0.0f, 0.0f}, {1e10f, 1e5f}};
    for (const Root& r : roots) EXPECT_FLOAT_EQ(BXI_SquareRoot(r.value), r.root) << r.value;
    // NaN compares unequal even to itself, so this case cannot go into the table above.
    EXPECT_TRUE(std::isnan(BXI_SquareRoot(-1.0f)));

    struct Power {
        int n;
        double value;
    } powers[] = {{10, 1024.0}, {0, 1.0}, {1, 2.0}, {31, 2147483648.0}, {53, 9007199254740992.0},
                  {-1, 0.5}, {-3, 0.125}};
    // Exact comparison is right here: powers of two in this range, including the fractions for
    // negative n, are represented exactly in a double. The result for 31 would already overflow an
    // int32.
    for (const Power& p : powers) EXPECT_EQ(BXI_PowerOfTwo(p.n), p.value) << p.n;
}

// Texture sides: the packer and both renderers round with these, so a side past 2^30 must stop
// there instead of overflowing into a negative size.
TEST(Numbers, PowerOfTwoSides) {
    // Zero and negative values are not powers, and their next side is 1. INT_MIN has a single bit
    // set, so a bit test without a sign check would accept it. Above 2^30 the returned side is
    // smaller than the value, so a caller cannot assume that the result is large enough.
    struct Side {
        int value;
        bool power;
        int next;
    } sides[] = {{INT_MIN, false, 1}, {-4, false, 1}, {0, false, 1}, {1, true, 1}, {2, true, 2}, {3, false, 4},
                 {1023, false, 1024}, {1024, true, 1024}, {1025, false, 2048}, {(1 << 30) - 1, false, 1 << 30},
                 {1 << 30, true, 1 << 30}, {(1 << 30) + 1, false, 1 << 30}, {INT_MAX, false, 1 << 30}};
    for (const Side& s : sides) {
        EXPECT_EQ(BXI_IsPowerOfTwo(s.value), s.power) << s.value;
        EXPECT_EQ(BXI_NextPowerOfTwo(s.value), s.next) << s.value;
    }
}

std::string Describe(const float m[16]) {
    std::ostringstream out;
    // Rows of four are separated by " | " and entries within a row by a space, with nothing before
    // the first.
    for (int i = 0; i < 16; ++i) out << (i % 4 == 0 ? (i ? " | " : "") : " ") << m[i];
    return out.str();
}

// Largest entry difference relative to the largest expected entry.
double RelativeError(const float got[16], const float expected[16]) {
    double difference = 0.0;
    double scale = 0.0;
    // The error is measured against the largest entry, so entries that should be 0 need no
    // tolerance of their own. With a largest entry of 200, a difference of 0.001 gives 0.000005.
    // At least one expected entry must be nonzero, as scale is the divisor.
    for (int i = 0; i < 16; ++i) {
        difference = std::max(difference, std::fabs(double(got[i]) - expected[i]));
        scale = std::max(scale, std::fabs(double(expected[i])));
    }
    return difference / scale;
}

TEST(Matrix, IdentityAndIdentityProducts) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m[16];
    // The filler differs from both 0 and 1, so an entry that the function fails to write is
    // noticed.
    std::fill(m, m + 16, 7.0f);
    BXI_SetMatrixIdentity(m);
    EXPECT_TRUE(std::equal(m, m + 16, identity)) << Describe(m);

    // Not symmetric, so that a transposed product shows.
    const float a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    float out[16];
    // The identity gives the same product from either side, so swapped operands would pass here;
    // only the products of two general matrices can reveal them. The small whole numbers are exact
    // in a float, which allows std::equal.
    BXI_MultiplyMatrices(out, identity, a);
    EXPECT_TRUE(std::equal(out, out + 16, a)) << Describe(out);
    BXI_MultiplyMatrices(out, a, identity);
    EXPECT_TRUE(std::equal(out, out + 16, a)) << Describe(out);
}

TEST(Matrix, InverseOfKnownMatrices) {
    struct Case {
        float m[16];
        float inverse[16];
    } cases[] = {
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{1, 0, 0, 3, 0, 1, 0, -2, 0, 0, 1, 5, 0, 0, 0, 1}, {1, 0, 0, -3, 0, 1, 0, 2, 0, 0, 1, -5, 0, 0, 0, 1}},
        {{2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}},
        // Rotation by 90 degrees about z: the inverse is the transpose.
        {{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 0}, {0, 0, 0, 0.5f, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}},
    };
    // The last matrix has zeros all along its diagonal yet is invertible, so a method that divides
    // by diagonal entries without exchanging rows would fail on it. Its 2 in the bottom left
    // corner becomes 0.5 in the top right.
    for (const Case& c : cases) {
        float m[16];
        // The inversion overwrites its argument, so it works on a copy and c.m stays intact for
        // the message.
        std::copy(c.m, c.m + 16, m);
        BXI_InvertMatrix(m);
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], c.inverse[i]) << Describe(c.m) << " at " << i;
    }
}

// BXI_InvertMatrix is called here without any status to check: a matrix with no inverse shows only
// in the result, where all sixteen entries are infinite or NaN. Code that may meet such a matrix
// has to test the entries with std::isfinite.
TEST(Matrix, SingularMatrixGivesNonFiniteEntries) {
    const float singular[][16] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0},  // row 1 = 2 x row 0
    };
    for (const auto& s : singular) {
        float m[16];
        std::copy(s, s + 16, m);
        BXI_InvertMatrix(m);
        for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::isfinite(m[i])) << Describe(s) << " at " << i;
    }
}

TEST(Matrix, InverseAndProductAgreeWithNumpy) {
    struct Case {
        float a[16];
        float inverse[16];
        float b[16];
        float product[16];
    } cases[] = {
#include "matrix_cases.inc"
    };
    // Guards against an include that was cut short, with which the loop would check little and
    // still pass.
    ASSERT_GE(sizeof cases / sizeof cases[0], 200u);
    for (const Case& c : cases) {
        float m[16];
        std::copy(c.a, c.a + 16, m);
        BXI_InvertMatrix(m);
        // Comparing with the largest entry fits here because rounding errors in an inverse follow
        // the size of the whole matrix; a tiny entry may be off by more than 1e-5 of itself.
        EXPECT_LE(RelativeError(m, c.inverse), 1e-5) << Describe(c.a) << "\ngot " << Describe(m);

        float product[16];
        // The product goes to a separate array, so c.a and c.b are still the original operands
        // when the message prints them.
        BXI_MultiplyMatrices(product, c.a, c.b);
        EXPECT_LE(RelativeError(product, c.product), 1e-5) << Describe(c.a) << " x " << Describe(c.b);
    }
}

}  // namespace
