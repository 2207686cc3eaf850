// The semantic checks through whole sources: every case names the message it must produce.
#include <gtest/gtest.h>

#include <string>

#include "shadertool/front_end/parse_context.h"

using namespace ShaderTool;

namespace {

// Fixture that parses whole sources for one message or for the resulting tree. The context is
// reused between calls, so tree pointers must not be kept across a further Parse().
class SemanticChecksTest : public ::testing::Test {
protected:
    // The kind is passed on as a plain number, which lets the table below choose the stage for
    // each case.
    bool Parse(const std::string& code, int kind = SHADER_KIND_PIXEL) {
        log_.Clear();
        ShaderSource source;
        source.file.Set("s.bxsl");
        source.code.Set(code.c_str());
        source.line = 1;
        source.kind = kind;
        return context_.Parse(description_, source);
    }
    std::string Log() const { return log_.text.text; }

    MessageLog log_;
    ShaderDescription description_ = WithPixelOutput();
    // Declared after log_, which it points to, so that the log outlives the context.
    ParseContext context_{&log_};

    static ShaderDescription WithPixelOutput() {
        ShaderDescription description;
        description.pixelOutputs.Push(BXString("color"));
        return description;
    }
};

TEST_F(SemanticChecksTest, Messages) {
    struct Case {
        int kind;
        const char* code;
        const char* message;
    };
    // The first number is the shader kind: 0 is a stage that refuses discard, and 3 is one that
    // knows trace() and loadIndices(). Conditions take no implicit conversion, so a float or an
    // int3 is refused. Initializer lists take none either: { 1.0, 2 } fails for float although a
    // single int literal would convert. A swizzle that repeats a component, such as v.xx, cannot
    // be assigned to.
    const Case cases[] = {
        {1, "void main() { bool a = true; bool b = a < a; }", "no operator '<' matches the operands."},
        {1, "void main() { bool b = -true; }", "no operator '-' matches the operands."},
        // uint has no negation row: -u converts to float2, which does not assign back to uint2.
        {1, "void main() { uint2 u = uint2(1u, 2u); u = -u; }", "no operator '=' matches the operands."},
        {1, "void main() { float2 v = float2(1.0, 2.0); v.xx = float2(0.0, 0.0); }", "expression must be a modifiable l-value."},
        {1, "void main() { const int c = 1; c &= 2; }", "expression must be a modifiable l-value."},
        {1, "void main() { const int c = 1; c <<= 2; }", "expression must be a modifiable l-value."},
        {1, "struct A { float x; }; struct B { float x; }; void main() { A a; B b; a = b; }",
         "no operator '=' matches the operands."},
        {1, "void main() { int3 k = int3(1, 2, 3); if (k) discard; }", "expression must be a boolean expression."},
        {1, "void main() { float f = 1.0; while (f) { } }", "expression must be a boolean expression."},
        {0, "void main() { discard; }", "expression is only allowed in pixel shader."},
        {1, "float f() { } void main() {}", "function 'f' must return a value."},
        {1, "void f() {}", "main() has no definition."},
        {1, "void main() { return; }", "returning from main() is not allowed."},
        {1, "float f() { return true; } void main() {}", "return value type does not match the function type."},
        {1, "int main() { return 0; }", "main() must be defined only and can not have overloads."},
        {1, "void f() {} void f() {} void main() {}", "function 'f' already has a definition."},
        {1, "void f(); void f(); void main() {}", "function 'f' already has a declaration."},
        {1, "void f(); void main() { f(); }", "function 'f' is referenced but has no definition."},
        {1, "void main() { g(); }", "undeclared function 'g'."},
        {1, "void main() { float x = cross(1.0, 2.0); }", "no instance of function 'cross' matches the argument list."},
        {1, "void main() { float2 v = float2(1.0, 2.0); float z = v.z; }", "'float2' has no member 'z'."},
        {1, "void main() { float f = 1.0; float g = f.x; }", ""},
        {1, "void main() { const float c; }", "'const' variable must be initialized."},
        {1, "void main() { float f = 1.0; const float c = f; }", "initializer of 'const' variable must be a constant expression."},
        {1, "void main() { float a[0]; }", "array size must be larger than 0."},
        {1, "void main() { float a[]; }", "array size is required when the initializer list is omitted."},
        {1, "void main() { float a[3] = { 1.0, 2.0 }; }", "array size does not match with the number of items in the initializer list."},
        {1, "void main() { float a[] = { 1.0, 2 }; }",
         "member in initializer list does not match the list type. NOTE: implicit conversion is not allowed."},
        {1, "void f(const float x) {} void main() {}", "'const' is not allowed in function declarations."},
        {1, "void main() { float input = 1.0; }", "variable can not have the same name as built-in variable 'input'."},
        {1, "void main() { struct S { float a; }; }", "structs must be declared in global scope."},
        {1, "int; void main() {}", "invalid declaration."},
        {3, "void main() { uint4 b = uint4(1u, 2u, 3u, 4u); uint3 t = loadIndices(b.xyz, 0u); }",
         "no instance of function 'loadIndices' matches the argument list."},
        {3, "void main() { uint r = 0u; trace(0u, 0u, 0u, 0u, float3(0.0, 0.0, 0.0), 0.0, float3(0.0, 0.0, 1.0), 1.0, r); }",
         "the last argument of trace() must be a literal."},
    };
    for (const Case& c : cases) {
        bool ok = Parse(c.code, c.kind);
        // An empty message marks the case whose text is spelled out in the other branch; it does
        // not mean that the source is valid.
        if (c.message[0]) {
            EXPECT_FALSE(ok) << c.code;
            // The "error: " in front and the line feed behind make this match a complete message,
            // not part of a longer one. Further messages in the log are tolerated, so a case may
            // also trigger errors that follow from the first.
            EXPECT_NE(Log().find(std::string("error: ") + c.message + "\n"), std::string::npos) << c.code << "\n" << Log();
        } else {
            EXPECT_FALSE(ok) << c.code;  // a scalar has no members
            EXPECT_NE(Log().find("error: 'float' has no member 'x'.\n"), std::string::npos) << Log();
        }
    }
}

TEST_F(SemanticChecksTest, ConversionsAndTypes) {
    // ASSERT rather than EXPECT, because the casts below rely on a complete tree.
    ASSERT_TRUE(Parse("float3 g(float3 v) { return v; }\n"
                      "void main() { int3 k = int3(1, 2, 3); float3 r = g(k); float f = 0x10; uint u = 5; "
                      "float3 m = float3(1.0, 2.0, 3.0) * float3x3(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0); }"))
        << Log();
    // Child 0 of the root is g and child 1 is main. The body holds one declaration per statement:
    // k at 0, r at 1, f at 2, u at 3 and m at 4.
    const ListNode* main = static_cast<const ListNode*>(context_.root->children[1]);
    const ListNode* body = static_cast<const ListNode*>(main->children[1]);
    // float3 r = g(k): the int3 argument is wrapped in a float3 constructor call.
    const OperatorNode* r = static_cast<const OperatorNode*>(static_cast<const ListNode*>(body->children[1])->children[0]);
    const CallNode* call = static_cast<const CallNode*>(r->right);
    // static_cast does not check the class, so this must hold before the parameters are read
    // through call.
    ASSERT_EQ(call->nodeClass, NODE_CALL);
    // The arguments are in a list node of their own; its first child is what became of k.
    const SyntaxNode* argument = call->Parameters()->children[0];
    ASSERT_EQ(argument->nodeClass, NODE_CALL);
    EXPECT_STREQ(static_cast<const CallNode*>(argument)->name.text, "float3");
    EXPECT_EQ(static_cast<const CallNode*>(argument)->code, 101);
    // float f = 0x10 converts by the literal's value.
    const OperatorNode* f = static_cast<const OperatorNode*>(static_cast<const ListNode*>(body->children[2])->children[0]);
    // 0x10 is 16, written with six decimals and the float suffix. No constructor call is wrapped
    // around a literal, so the right side is still a constant.
    EXPECT_STREQ(static_cast<const ConstantNode*>(f->right)->text.text, "16.000000f");
    // uint u = 5 keeps the literal as written.
    const OperatorNode* u = static_cast<const OperatorNode*>(static_cast<const ListNode*>(body->children[3])->children[0]);
    EXPECT_STREQ(static_cast<const ConstantNode*>(u->right)->text.text, "5");
    // Row vector times matrix is a float3.
    const OperatorNode* m = static_cast<const OperatorNode*>(static_cast<const ListNode*>(body->children[4])->children[0]);
    // The product already has the type of m, so no conversion call stands between "=" and the
    // multiplication, and the right side can be read as an operator.
    EXPECT_EQ(GetTypeName(static_cast<const OperatorNode*>(m->right)->type, false), "float3");
}

}  // namespace
