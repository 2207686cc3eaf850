// The printing every target shares, through the base class itself: layout of blocks and
// statements, expressions as the tree holds them, literals, declarations, and the refusal of
// bit-wise operators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shadertool/descriptions/shader_types.h"
#include "translation_fixture.h"

using namespace ShaderTool;
using namespace translator_test;

namespace {

class BasePrintingTest : public ::testing::Test {
protected:
    // The base translator, for a vertex shader without interface.
    Output Base(const std::string& code) {
        return translation_.RunWith(&base_, GLSL31, SHADER_KIND_VERTEX, *description_, code);
    }

    std::unique_ptr<ShaderDescription> description_ = NewDescription();
    Translation translation_;
    Translator base_{translation_.Log()};
};

TEST_F(BasePrintingTest, LayoutOfBlocksAndStatements) {
    struct Case {
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        // A declaration and a while loop at indent 1: the loop is wide, its body one level deeper.
        {"void main() { float a = 1.0; while (a < 4.0) a += 1.0; }",
         "void main()\n{\n\tfloat a = 1.0f;\n\n\twhile (a < 4.0f)\n\t\ta += 1.0f;\n}\n"},
        // Two defined functions are separated by an empty line; plain declarations are not.
        {"float f() { return 1.0; } void main() { float a = f(); float b = a; }",
         "float f()\n{\n\treturn 1.0f;\n}\n\nvoid main()\n{\n\tfloat a = f();\n\tfloat b = a;\n}\n"},
        // A nested block keeps the current indent for its braces.
        {"void main() { float a = 1.0; { a = 2.0; } }",
         "void main()\n{\n\tfloat a = 1.0f;\n\n\t{\n\t\ta = 2.0f;\n\t}\n}\n"},
        // An else-if chain stays on one line per branch.
        {"void main() { bool a = true; bool c = false; float b; if (a) b = 1.0; else if (c) b = 2.0; }",
         "void main()\n{\n\tbool a = true;\n\tbool c = false;\n\tfloat b;\n\n\tif (a)\n\t\tb = 1.0f;\n\telse if (c)\n"
         "\t\tb = 2.0f;\n}\n"},
        // A plain else goes on its own line with the branch below it.
        {"void main() { float b; if (b > 0.0) b = 1.0; else b = 2.0; }",
         "void main()\n{\n\tfloat b;\n\n\tif (b > 0.0f)\n\t\tb = 1.0f;\n\telse\n\t\tb = 2.0f;\n}\n"},
        // do-while with a block body: closing brace, the indent, a line break, the while head.
        {"void main() { int i = 0; do { i++; } while (i < 3); }",
         "void main()\n{\n\tint i = 0;\n\n\tdo\n\t{\n\t\ti++;\n\t}\t\n\twhile (i < 3);\n}\n"},
        // for heads with every part, and with none.
        {"void main() { for (int i = 0; i < 3; ++i) { } for (;;) break; }",
         "void main()\n{\n\tfor (int i = 0; i < 3; ++i)\n\t{\n\t}\n\n\tfor (; ; )\n\t\tbreak;\n}\n"},
        // Operators are written as the tree holds them; only the source's parentheses appear.
        {"void main() { float a = 1.0; float b = 2.0; float c = a + b * a; float d = (a + b) * c; float e = -a; "
         "bool f = !(a < b) ? true : false; }",
         "void main()\n{\n\tfloat a = 1.0f;\n\tfloat b = 2.0f;\n\tfloat c = a + b * a;\n\tfloat d = (a + b) * c;\n"
         "\tfloat e = -a;\n\tbool f = !(a < b) ? true : false;\n}\n"},
        // Literals: floats carry their f, integers stay as written, int-to-float conversions of
        // literals carry the checks' six decimals.
        {"void main() { float a = 2.5; int b = 3; float c = 4; }",
         "void main()\n{\n\tfloat a = 2.5f;\n\tint b = 3;\n\tfloat c = 4.000000f;\n}\n"},
        // A structure, a prototype, a call of a user function, a call of a built-in without a
        // rename, parameters with an array.
        {"struct S { float x; int y; }; float g(float v[2]); float g(float v[2]) { return normalize(v[0]); } "
         "void main() { float w[2]; S s; s.x = g(w); }",
         "struct S\n{\n\tfloat x;\n\tint y;\n};\n\nfloat g(float v[2]);\n\nfloat g(float v[2])\n{\n\treturn "
         "normalize(v[0]);\n}\n\nvoid main()\n{\n\tfloat w[2];\n\tS s;\n\ts.x = g(w);\n}\n"},
        // The base form of an initialised array: braces, one element per line; it is wide.
        {"void main() { float a[2] = { 1.0, 2.0 }; float b = a[1]; }",
         "void main()\n{\n\tfloat a[2] =\n\t{\n\t\t1.0f,\n\t\t2.0f\n\t};\n\n\tfloat b = a[1];\n}\n"},
        // Jumps with and without values, const qualifiers.
        {"float f(float x) { if (x > 1.0) return x; return 0.0; } void main() { const float c = 1.0; float d = f(c); }",
         "float f(float x)\n{\n\tif (x > 1.0f)\n\t\treturn x;\n\n\treturn 0.0f;\n}\n\nvoid main()\n{\n\tconst float c = "
         "1.0f;\n\tfloat d = f(c);\n}\n"},
        // A declaration standing alone as a body is put in braces.
        {"void main() { bool b = true; if (b) float x = 1.0; while (b) int k = 0; }",
         "void main()\n{\n\tbool b = true;\n\n\tif (b)\n\t{\n\t\tfloat x = 1.0f;\n\t}\n\n\twhile (b)\n\t{\n\t\tint k = "
         "0;\n\t}\n}\n"},
        // A declaration as a loop condition keeps its type.
        {"bool f() { return false; } void main() { while (bool b = f()) { } }",
         "bool f()\n{\n\treturn false;\n}\n\nvoid main()\n{\n\twhile (bool b = f())\n\t{\n\t}\n}\n"},
    };
    for (const Case& c : cases) {
        Output out = Base(c.code);
        ASSERT_TRUE(out.parsed) << c.code << "\n" << out.log;
        EXPECT_TRUE(out.ok) << c.code << "\n" << out.log;
        EXPECT_EQ(out.text, c.text) << c.code;
    }
}

TEST_F(BasePrintingTest, BitwiseOperatorsAreRefusedWithoutTheFlagAndPrintingGoesOn) {
    base_.bitwiseAllowed = false;
    Output out = Base("void main() { int x = 1; int y = ~x; y &= x; int z = y % 2; }");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.log, "Error: bit-wise operations are not supported.\nError: bit-wise operations are not supported.\n");
    // Every statement is still printed, "%" is not bit-wise.
    EXPECT_NE(out.text.find("int y = ~x;\n\ty &= x;\n\tint z = y % 2;"), std::string::npos) << out.text;

    base_.bitwiseAllowed = true;
    out = Base("void main() { int x = 1; int y = (x << 2) | (x >> 1) ^ (x & 3); }");
    EXPECT_TRUE(out.ok) << out.log;
    EXPECT_NE(out.text.find("int y = (x << 2) | (x >> 1) ^ (x & 3);"), std::string::npos) << out.text;
}

TEST_F(BasePrintingTest, ResetClearsTheLastTranslationButKeepsSettings) {
    base_.bitwiseAllowed = true;
    base_.levelMask = 3;
    base_.AddRename("lerp", "mix");
    base_.body.Append("old");
    base_.header.Append("old");
    base_.ok = false;
    base_.shaderKind = SHADER_KIND_PIXEL;
    base_.Reset();
    EXPECT_TRUE(base_.body.IsEmpty());
    EXPECT_TRUE(base_.header.IsEmpty());
    EXPECT_TRUE(base_.ok);
    EXPECT_EQ(base_.shaderKind, SHADER_KIND_INVALID);
    EXPECT_EQ(base_.target, 0u);
    EXPECT_EQ(base_.description, nullptr);
    EXPECT_TRUE(base_.bitwiseAllowed);
    EXPECT_EQ(base_.levelMask, 3u);
    EXPECT_STREQ(base_.FindRename("lerp"), "mix");
    // A second rename of the same name replaces the first.
    base_.AddRename("lerp", "blend");
    EXPECT_STREQ(base_.FindRename("lerp"), "blend");
    EXPECT_EQ(base_.renames.Count(), 1);
}

TEST_F(BasePrintingTest, RenameMapAppliesToBuiltinCallsOnly) {
    base_.AddRename("lerp", "mix");
    base_.AddRename("g", "renamed");
    Output out = Base("float g(float x) { return x; } void main() { float a = lerp(1.0, 2.0, 0.5); float b = g(a); "
                      "float c = frac(a); }");
    ASSERT_TRUE(out.ok) << out.log;
    EXPECT_NE(out.text.find("float a = mix(1.0f, 2.0f, 0.5f);"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("float b = g(a);"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("float c = frac(a);"), std::string::npos) << out.text;
}

TEST_F(BasePrintingTest, HeaderGoesInFrontOfTheBodyWithAnEmptyLine) {
    base_.Reset();
    base_.body.Append("body\n");
    base_.JoinHeaderAndBody();
    EXPECT_STREQ(base_.body.Text(), "body\n");
    base_.header.Append("head;\n");
    base_.JoinHeaderAndBody();
    EXPECT_STREQ(base_.body.Text(), "head;\n\nbody\n");
}

TEST(ShaderText, GrowsAmortisedAndFormats) {
    ShaderText text;
    EXPECT_STREQ(text.Text(), "");
    text.Prepend("x");
    EXPECT_STREQ(text.Text(), "x");
    text.Clear();
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        text.AppendFormat("%d;", i);
        expected += std::to_string(i) + ";";
    }
    EXPECT_EQ(text.Length(), expected.size());
    EXPECT_EQ(std::string(text.Text()), expected);
    // A formatted piece longer than any fixed buffer.
    std::string big(10000, 'a');
    text.Clear();
    text.AppendFormat("<%s>", big.c_str());
    EXPECT_EQ(std::string(text.Text()), "<" + big + ">");
    text.Prepend("head ");
    EXPECT_EQ(std::string(text.Text(), 6), "head <");
    text.Free();
    EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
