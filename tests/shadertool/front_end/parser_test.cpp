// The BXSL grammar and the tree the parse context builds: precedence and associativity, the
// dangling else, declarations and scopes, and the limits on nesting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <pthread.h>

#include "shadertool/front_end/operator_table.h"
#include "shadertool/front_end/parse_context.h"

using namespace ShaderTool;

namespace {

// The tree as nested text: operators and calls with their operands, lists in braces.
std::string Show(const SyntaxNode* node) {
    // A missing child prints as "_" and keeps its place, so the text shows which if took the else:
    // in "if(p if(q ...) _)" the outer one has none.
    if (!node) return "_";
    switch (node->nodeClass) {
        case NODE_CONSTANT: return static_cast<const ConstantNode*>(node)->text.text;
        case NODE_VARIABLE: return static_cast<const VariableNode*>(node)->name.text;
        case NODE_OPERATOR: {
            // A unary operator keeps its operand on the left, and its missing right side is left
            // out rather than printed as "_". So "-a" gives "(- a)", and "i++" gives "(++ i)".
            auto* op = static_cast<const OperatorNode*>(node);
            std::string text = std::string("(") + GetOperatorName(op->code) + " " + Show(op->left);
            if (op->right) text += " " + Show(op->right);
            return text + ")";
        }
        case NODE_SELECTION: {
            auto* s = static_cast<const SelectionNode*>(node);
            return "if(" + Show(s->condition) + " " + Show(s->thenBranch) + " " + Show(s->elseBranch) + ")";
        }
        case NODE_LOOP: {
            auto* l = static_cast<const LoopNode*>(node);
            // The loop kind prints as its number: 0 for do-while, 1 for for, 2 for while. The four
            // parts keep a fixed order, so a while loop shows "_" for its init and its step.
            return "loop" + std::to_string(l->loopKind) + "(" + Show(l->init) + " " + Show(l->condition) + " " +
                   Show(l->step) + " " + Show(l->body) + ")";
        }
        case NODE_JUMP: {
            auto* j = static_cast<const JumpNode*>(node);
            return std::string(GetOperatorName(j->code)) + (j->value ? " " + Show(j->value) : "");
        }
        default: {
            // Node classes without a case above are cast to ListNode unchecked, so a new class
            // that is not a list needs its own case here.
            auto* list = static_cast<const ListNode*>(node);
            std::string text;
            if (node->nodeClass == NODE_FUNCTION || node->nodeClass == NODE_CALL) text = list->name.text;
            // A declaration code replaces any name taken above, and a list with neither prints as
            // bare braces, as a block does. Call arguments form a list of their own, hence the
            // double braces in "max{{v v}}".
            if (list->code == CODE_VARIABLE_DECLARATION) text = "var";
            if (list->code == CODE_STRUCT_DECLARATION) text = "struct";
            text += "{";
            for (int i = 0; i < list->children.Count(); ++i) text += (i ? " " : "") + Show(list->children[i]);
            return text + "}";
        }
    }
}

// Fixture that parses one source at a time through a context reused within a test. The tree and
// the log belong to the latest Parse() call, so a test has to look at them before it parses again.
class ParserTest : public ::testing::Test {
public:
    // Parse() is protected, so the free function that runs on a second thread enters through this
    // public wrapper.
    bool ParseForThread(const std::string& code) { return Parse(code); }

protected:
    bool Parse(const std::string& code, int kind = SHADER_KIND_PIXEL) {
        // Clearing first lets the tests compare the whole log with the messages of a single parse.
        log_.Clear();
        ShaderSource source;
        source.file.Set("s.bxsl");
        source.code.Set(code.c_str());
        source.line = 1;
        source.kind = kind;
        return context_.Parse(description_, source);
    }
    // The body of the only function, as text.
    std::string Body(const std::string& statements) {
        // The parameters supply typed names for the statements: a, b, c, x and y are float, n, m
        // and k are int, p and q are bool. The empty main() is there because a source without one
        // is an error.
        EXPECT_TRUE(Parse("void f(float a, float b, float c, float x, float y, float2 v, bool p, bool q, int n, int m, "
                          "int k) {" + statements + "} void main() {}"))
            << log_.text.text;
        // The EXPECT above does not end the function, so a parse that left no tree must be caught
        // before root is used.
        if (!context_.root) return "<no tree>";
        // Child 0 of the root is f and child 1 is main; within a function node, child 1 is the
        // body.
        auto* function = static_cast<const ListNode*>(context_.root->children[0]);
        return Show(function->children[1]);
    }
    std::string Log() const { return log_.text.text; }

    MessageLog log_;
    ShaderDescription description_ = WithPixelOutput();
    // The context keeps writing to log_ through this pointer, so log_ is declared first: it is
    // then built before the context and destroyed after it.
    ParseContext context_{&log_};

    static ShaderDescription WithPixelOutput() {
        ShaderDescription description;
        description.pixelOutputs.Push(BXString("color"));
        return description;
    }
};

TEST_F(ParserTest, PrecedenceAndAssociativity) {
    struct Case {
        const char* code;
        const char* tree;
    };
    // Parentheses stay in the tree as a "()" operator. A literal converted to float is rewritten
    // in place, so 1 becomes "1.000000f", while an int variable is wrapped in a constructor call:
    // a + n gives "(+ a float{{n}})". In "n + m * k << 2 < m" the product binds first, then the
    // sum, the shift and the comparison.
    const Case cases[] = {
        {"a - b - c;", "{(- (- a b) c)}"},
        {"x = y = 1;", "{(= x (= y 1.000000f))}"},
        {"x = p ? a : q ? b : c;", "{(= x (? p (: a (? q (: b c)))))}"},
        {"-a * b;", "{(* (- a) b)}"},
        {"(n + m * k << 2 < m) == p && q || p;", "{(|| (&& (== (() (< (<< (+ n (* m k)) 2) m)) p) q) p)}"},
        {"x += (a + b) * 2.5;", "{(+= x (* (() (+ a b)) 2.5f))}"},
        {"x = float4(1.0, 2.0, 3.0, 4.0).y;", "{(= x (. float4{{1.0f 2.0f 3.0f 4.0f}} y))}"},
        {"x = max(v, v)[1]; v.y++;", "{(= x ([] max{{v v}} 1)) (++ (. v y))}"},
        {"x = a + n;", "{(= x (+ a float{{n}}))}"},
        {"if (p) if (q) x = 1; else x = 2;", "{if(p if(q (= x 1.000000f) (= x 2.000000f)) _)}"},
        {"if (p) {} else { x = 1; }", "{if(p {} {(= x 1.000000f)})}"},
        {"for (int i = 0; i < 4; i++) { }", "{loop1(var{(= i 0)} (< i 4) (++ i) {})}"},
        {"while (p) x = 1; do { } while (q); return;", "{loop2(_ p _ (= x 1.000000f)) loop0(_ q _ {}) return}"},
        {"int r[] = { 1, 2 }; int s[3];", "{var{(= r {1 2})} var{s}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Body(c.code), c.tree) << c.code;
}

TEST_F(ParserTest, StructureDeclarations) {
    struct Case {
        const char* code;
        const char* tree;
    };
    // The outermost braces are the root list. A structure declared together with variables adds
    // one more list that holds the struct and the var node; a structure alone sits directly in the
    // root.
    const Case cases[] = {
        {"struct S { float a, b; } s;", "{{struct{a b} var{s}}}"},
        {"struct S { float a; };", "{struct{a}}"},
        {"struct S { float a; } s, u = s;", "{{struct{a} var{s (= u s)}}}"},
        {"struct S { float a; } s, u;", "{{struct{a} var{s u}}}"},
        {"struct S { float2 uv; }; S s;", "{struct{uv} var{s}}"},
        // A structure named without a variable has no declaration list for a further name.
        {"struct S { float a; float b; }; S, x;", "{struct{a b} struct{a b}}"},
    };
    for (const Case& c : cases) {
        // The result is ignored because none of these sources defines main(); the comparison needs
        // just the tree.
        Parse(c.code);
        EXPECT_EQ(Show(context_.root), c.tree) << c.code << "\n" << Log();
    }
    // A structure name is a type from its declaration on.
    EXPECT_TRUE(Parse("struct Light { float3 color; }; Light sun; void main() { Light moon; }")) << Log();
    EXPECT_TRUE(context_.IsStructType("Light"));
    // A declared name is a type from then on, so it cannot open a second structure.
    EXPECT_FALSE(Parse("struct L { float a; float a; }; struct L { int b; };"));
    // Column 27 is the second "a". Column 40 is the second "L", which already reads as a type name
    // there.
    EXPECT_EQ(Log(),
              "s.bxsl(1:27) error: struct 'L' already has member 'a'.\n"
              "s.bxsl(1:40) error: syntax error\n");
}

TEST_F(ParserTest, ScopesAndSymbols) {
    struct Case {
        const char* code;
        const char* log;
    };
    // A local may not reuse the name of a global or of a parameter, but sibling blocks may both
    // declare y, and a for variable ends with its loop. An undeclared operand brings a second
    // message from its operator; the operand is checked first, so column 25 is reported before
    // column 23.
    const Case cases[] = {
        {"float x; void main() { float x; }", "s.bxsl(1:30) error: symbol 'x' already has a declaration.\n"},
        {"void f(float a) { float a; } void main() {}", "s.bxsl(1:25) error: symbol 'a' already has a declaration.\n"},
        {"void main() { { float y; } { float y; } }", ""},
        {"void main() { for (int i = 0; i < 2; i++) { } i = 1; }",
         "s.bxsl(1:47) error: undeclared identifier 'i'.\ns.bxsl(1:49) error: expression must be a modifiable l-value.\n"},
        {"void main() { while (bool b = true) { b = false; } }", ""},
        {"void main() { float x = y; }",
         "s.bxsl(1:25) error: undeclared identifier 'y'.\ns.bxsl(1:23) error: no operator '=' matches the operands.\n"},
        {"void main() { void g(); float z = 1.0; }",
         "s.bxsl(1:21) error: local function declarations are not allowed.\n"},
    };
    for (const Case& c : cases) {
        Parse(c.code);
        EXPECT_EQ(Log(), c.log) << c.code;
    }
    // A function is found by its name, a comma and its parameter types, with the size for arrays:
    // "g,f2,f[4". The prototype and the definition share that key, so the entry found below must
    // be marked as defined. Without parameters the comma stays, as in "main,".
    ASSERT_TRUE(Parse("float g(float2 a, float b[4]); float g(float2 a, float b[4]) { return a.x; } void main() {}"))
        << Log();
    EXPECT_EQ(context_.FunctionKeys().back(), "main,");
    const ParseContext::FunctionEntry* g = context_.FindFunctionEntry("g,f2,f[4");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->defined);
    ASSERT_NE(context_.FindFunctionEntry("sampleTexture,t2,f2"), nullptr) << "stage built-ins are registered";
}

TEST_F(ParserTest, ArraySizesReadLiteralsInTheirBase) {
    ASSERT_TRUE(Parse("float a[0x10]; float b[010]; float c[7]; float d[99999999999]; void main() {}")) << Log();
    // 0x10 is read as hexadecimal 16 and 010 as octal 8; 99999999999 does not fit 32 bits and is
    // held at INT32_MAX.
    const int32_t sizes[] = {16, 8, 7, INT32_MAX};
    for (int i = 0; i < 4; ++i) {
        auto* declaration = static_cast<const ListNode*>(context_.root->children[i]);
        EXPECT_EQ(declaration->type.arraySize, sizes[i]) << i;
    }
}

TEST_F(ParserTest, SyntaxErrors) {
    struct Case {
        const char* code;
        const char* log;
    };
    // Parse() does not run the preprocessor, so a "#define" that reaches it is a syntax error. A
    // reserved word gives two messages, its own and then that of the grammar, both at the same
    // place.
    const Case cases[] = {
        {"", "s.bxsl(1:1) error: syntax error\n"},
        {"// only a comment\n", "s.bxsl(1:1) error: syntax error\n"},
        {"$", "s.bxsl(1:1) error: syntax error\n"},
        {"Texture2D t;", "s.bxsl(1:1) error: 'Texture2D' is a reserved word.\ns.bxsl(1:1) error: syntax error\n"},
        {"void f() { switch (x) { } }",
         "s.bxsl(1:12) error: 'switch' is a reserved word.\ns.bxsl(1:12) error: syntax error\n"},
        {"void f() { x = \"s\"; }", "s.bxsl(1:12) error: undeclared identifier 'x'.\ns.bxsl(1:16) error: syntax error\n"},
        {"float a;\n#define X\n", "s.bxsl(2:1) error: syntax error\n"},
        {"float a; \xC3", "s.bxsl(1:10) error: syntax error\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Parse(c.code)) << c.code;
        EXPECT_EQ(Log(), c.log) << c.code;
    }
}

// Errors of the tokenizer fail the parse although the grammar accepts the text; an error
// already in the log from an earlier step does not fail a clean parse.
TEST_F(ParserTest, TokenizerErrorsFailTheParse) {
    // 140 characters exceed the limit of 128, yet the token still serves as a name, so no syntax
    // error follows.
    const std::string longName(140, 'a');
    EXPECT_FALSE(Parse("float " + longName + "; void main() { output.color = float4(1.0, 1.0, 1.0, 1.0); }"));
    EXPECT_EQ(Log(), "s.bxsl(1:7) error: too many characters in token (maximum is 128).\n");
    EXPECT_FALSE(Parse("void main() { int a = 09; output.color = float4(1.0, 1.0, 1.0, 1.0); }"));
    EXPECT_TRUE(log_.failed);

    log_.Clear();
    // The fixture's Parse() would clear this message, so the source is set up by hand and given to
    // the context directly.
    log_.Error("an earlier step failed.");
    ShaderSource source;
    source.file.Set("s.bxsl");
    source.code.Set("void main() { output.color = float4(1.0, 1.0, 1.0, 1.0); }");
    source.line = 1;
    source.kind = SHADER_KIND_PIXEL;
    EXPECT_TRUE(context_.Parse(description_, source));
    EXPECT_TRUE(log_.failed);
}

// Repeats open and close depth times around inner: depth 2 with parentheses gives "((1.0))". An
// empty close suits openers such as "if (p) " that need no end.
std::string Nested(int depth, const char* open, const char* inner, const char* close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST_F(ParserTest, NestingLimits) {
    // The parser stack grows past its first 200 entries and stops at 10000.
    EXPECT_TRUE(Parse("float f() { return " + Nested(256, "(", "1.0", ")") + "; } void main() {}")) << Log();
    EXPECT_FALSE(Parse("float f() { return " + Nested(10000, "(", "1.0", ")") + "; } void main() {}"));
    EXPECT_NE(Log().find("error: memory exhausted\n"), std::string::npos) << Log().substr(0, 200);

    // Deep trees end the parse with one message, however they are built.
    std::string sum = "1.0";
    // Addition is left-associative, so 300 additions nest 300 operators through their left
    // operands although the text has no brackets.
    for (int i = 0; i < 300; ++i) sum += " + 1.0";
    const std::string deep[] = {
        "float f() { return " + sum + "; }",
        "float f() { return " + Nested(300, "(", "1.0", ")") + "; }",
        "void f() " + Nested(300, "{ ", "return;", " }"),
        "void f(bool p) { " + Nested(300, "if (p) ", ";", "") + " }",
    };
    for (const std::string& code : deep) {
        EXPECT_FALSE(Parse(code));
        // Equal first and last positions mean at most one message, since both are npos when there
        // is none; the next check demands that it is there.
        EXPECT_EQ(Log().find("code is nested too deeply."), Log().rfind("code is nested too deeply.")) << Log();
        EXPECT_NE(Log().find("error: code is nested too deeply.\n"), std::string::npos) << code.substr(0, 60);
        EXPECT_EQ(Log().find("syntax error"), std::string::npos) << Log();
    }
    // 255 additions above the innermost constant make 256 levels, which still parse.
    std::string sum256 = "1.0";
    for (int i = 0; i < 255; ++i) sum256 += " + 1.0";
    EXPECT_TRUE(Parse("float f() { return " + sum256 + "; } void main() {}")) << Log();
    EXPECT_TRUE(Parse("void f() " + Nested(256, "{ ", "return;", " }") + " void main() {}")) << Log();
}

// Carries the source to the thread and the result back through the single pointer that
// pthread_create passes on.
struct StackRun {
    ParserTest* test;
    std::string code;
    bool ok;
};

void* ParseOnThread(void* argument) {
    auto* run = static_cast<StackRun*>(argument);
    run->ok = run->test->ParseForThread(run->code);
    return nullptr;
}

TEST_F(ParserTest, DepthLimitSourcesParseOnAOneMegabyteStack) {
    const std::string sources[] = {
        "float f() { return " + Nested(256, "(", "1.0", ")") + "; } void main() {}",
        "void f(bool p) { " + Nested(250, "if (p) ", "discard;", "") + " } void main() {}",
        "void f() " + Nested(256, "{ ", "return;", " }") + " void main() {}",
    };
    for (const std::string& code : sources) {
        StackRun run{this, code, false};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // 1 << 20 is 1048576 bytes. The limit on depth has to stop recursion before a stack of
        // this size runs out.
        pthread_attr_setstacksize(&attributes, 1 << 20);
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attributes, ParseOnThread, &run), 0);
        // The join must come before run.ok is read and before run leaves scope, because the thread
        // writes into it. It also keeps context_ and log_ in use by one thread at a time.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        EXPECT_TRUE(run.ok) << Log().substr(0, 300);
    }
}

TEST_F(ParserTest, ReuseFreesEveryTree) {
    for (int i = 0; i < 1000; ++i) {
        // A structure name left over from the previous round would make "struct S" a syntax error,
        // so each success also shows that Parse() starts with fresh symbols.
        ASSERT_TRUE(Parse("struct S { float a; }; float g(S s) { return s.a * 2.0; } void main() { S t; t.a = 1; float x = g(t); }"))
            << Log();
    }
    // The last tree is still held by the context after Parse(); this makes the zero after Reset()
    // meaningful.
    EXPECT_GT(context_.nodes.Count(), 0);
    context_.Reset();
    EXPECT_EQ(context_.nodes.Count(), 0);
    EXPECT_EQ(context_.root, nullptr);
    EXPECT_FALSE(context_.IsStructType("S"));
}

}  // namespace
