// The BXSL tokenizer: codes, positions, numbers, limits, markers, comment stripping and the
// literal classifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shadertool/front_end/tokenizer.h"

using namespace ShaderTool;

namespace {

// Runs shader text through the tokenizer and checks the codes, positions, token texts and messages
// that come out. Scan does this for a whole text and returns the tokens together with the log, and
// Codes reduces them to a list that can be compared with a table. The marker test drives a
// Tokenizer by hand instead, because it needs the current file name after each token.
// StripComments and ClassifyLiteral are also called directly. Expected codes are written as plain
// numbers, so renumbering the tokens breaks these tables.
struct Scanned {
    std::vector<Token> tokens;  // up to and including the end token
    std::string log;
};

// A type table that knows one struct name. The comparison is case-sensitive, so "Light" scans as a
// type name (276) and "light" as an ordinary identifier (296).
class Structs : public StructTypeTable {
public:
    bool IsStructType(const char* name) const override { return std::string(name) == "Light"; }
};

Scanned Scan(const std::string& text, int firstLine = 1, const StructTypeTable* structs = nullptr,
             bool strip = false) {
    MessageLog log;
    Tokenizer tokenizer(&log, structs);
    ShaderSource source;
    source.file.Set("t.bxsl");
    source.code.Set(text.c_str());
    source.line = firstLine;
    tokenizer.Reset();
    tokenizer.SetInput(source, strip);
    Scanned result;
    // The bound keeps a tokenizer that never reaches the end token from hanging the test run.
    for (int guard = 0; guard < 10000; ++guard) {
        Token token;
        // Set beforehand so that the end check below reads a known value even if NextToken leaves
        // the code alone.
        token.code = TOKEN_NONE;
        tokenizer.NextToken(token);
        // Stored before the check, so the end token is in the list and counts in its size: four
        // tokens of text give five entries.
        result.tokens.push_back(token);
        if (token.code == TOKEN_END) break;
    }
    result.log = log.text.text;
    return result;
}

// Leaves out the end token, so an empty text gives an empty list.
std::vector<int> Codes(const Scanned& scanned) {
    std::vector<int> codes;
    for (const Token& token : scanned.tokens)
        if (token.code != TOKEN_END) codes.push_back(token.code);
    return codes;
}

TEST(TokenizerTest, OperatorAndWordCodes) {
    struct Case {
        const char* text;
        std::vector<int> codes;
    };
    // The longest operator wins: "a>>=b" gives the single code 320, not 311 followed by an
    // assignment. A character without a token of its own comes back as its unsigned byte value, so
    // 0xC3 is 195 and not negative. A closed string is 298 and one cut off by a line feed or the
    // end of the text is 348.
    const Case cases[] = {
        {"x+=1", {296, 313, 297}},
        {"a<<=b", {296, 316, 296}},
        {"a>>b", {296, 311, 296}},
        {"a>>=b<=c<d<<e", {296, 320, 296, 306, 296, 340, 296, 305, 296}},
        {"a&&b||c", {296, 309, 296, 310, 296}},
        {"a|b|=c&d&=e^f^=g", {296, 312, 296, 319, 296, 300, 296, 314, 296, 301, 296, 322, 296}},
        {"!a!=b==c=d", {329, 296, 308, 296, 307, 296, 328, 296}},
        {"++a--b-=c*=d/=e%=f%g", {303, 296, 302, 296, 321, 296, 318, 296, 315, 296, 317, 296, 330, 296}},
        {"#(){}[];:,.?~", {332, 341, 345, 338, 342, 339, 343, 335, 325, 326, 331, 334, 337}},
        {"float4x4 uint3 void struct while true false", {263, 270, 272, 286, 287, 294, 294}},
        {"Light light _x", {276, 296, 296}},
        {"\xC3$\r", {195, 36, 13}},
        {"\"abc\" \"", {298, 348}},
        {"\"abc\nx", {348, 296}},
        {"abc", {296}},
        {"", {}},
    };
    Structs structs;
    for (const Case& c : cases) EXPECT_EQ(Codes(Scan(c.text, 1, &structs)), c.codes) << c.text;
}

TEST(TokenizerTest, PositionsCountTabsAsFourColumns) {
    Scanned scanned = Scan("a\tb\n  c\n\t\td", 3);
    ASSERT_EQ(scanned.tokens.size(), 5u);
    struct Where {
        int line, column;
    };
    // A tab adds four columns wherever it stands and does not jump to a tab stop: in "a\tb" the
    // tab is at column 2, so b is at 6. Two leading tabs put d at 9.
    const Where expected[] = {{3, 1}, {3, 6}, {4, 3}, {5, 9}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scanned.tokens[i].line, expected[i].line) << i;
        EXPECT_EQ(scanned.tokens[i].column, expected[i].column) << i;
    }
    Scanned unterminated = Scan("\"abc\nx");
    // The text of an unterminated string leaves out the opening quote, and scanning resumes on the
    // next line.
    EXPECT_STREQ(unterminated.tokens[0].text, "abc");
    EXPECT_EQ(unterminated.tokens[1].line, 2);
    // A token ended by a line feed steps back over it: the next token's line is still right.
    Scanned stepped = Scan("12\n\tx");
    EXPECT_EQ(stepped.tokens[1].line, 2);
    EXPECT_EQ(stepped.tokens[1].column, 5);
}

TEST(TokenizerTest, Numbers) {
    struct Case {
        const char* text;
        int code;
        const char* tokenText;
        const char* log;
    };
    // Code 297 is an integer, 299 one with the u suffix and 295 a floating point number. A leading
    // zero alone does not settle the matter: "08" is a bad octal literal, but "08.5" is a valid
    // float and must not log the octal error. Malformed numbers still yield a token, so parsing
    // can go on.
    const Case cases[] = {
        {"010", 297, "010", ""},
        {"08", 297, "08", "t.bxsl(1:1) error: unexpected digit in octal literal.\n"},
        {"08.5", 295, "08.5", ""},
        {"017.5", 295, "017.5", ""},
        {"0x1Fu", 299, "0x1Fu", ""},
        {"0x", 297, "0x", ""},
        {"7u", 299, "7u", ""},
        {".5", 295, ".5", ""},
        {"5.", 295, "5.", ""},
        {"1e5", 295, "1e5", ""},
        {"2.5F", 295, "2.5F", ""},
        {"1.5e-3f", 295, "1.5e-3f", ""},
        {" 1e+", 295, "1e+", "t.bxsl(1:2) error: unexpected character in floating point literal.\n"},
        {"0", 297, "0", ""},
    };
    for (const Case& c : cases) {
        Scanned scanned = Scan(c.text);
        ASSERT_GE(scanned.tokens.size(), 1u) << c.text;
        EXPECT_EQ(scanned.tokens[0].code, c.code) << c.text;
        EXPECT_STREQ(scanned.tokens[0].text, c.tokenText) << c.text;
        EXPECT_EQ(scanned.log, c.log) << c.text;
        // The number and the end token make two; a higher count would mean the literal was split.
        EXPECT_EQ(scanned.tokens.size(), 2u) << c.text << " is one token";
    }
    // Octal digits after an 8 or 9 begin a new token.
    EXPECT_EQ(Codes(Scan("0817")), (std::vector<int>{297, 297}));
}

TEST(TokenizerTest, LengthLimitAndReservedWords) {
    // Characters past the limit are consumed with their token and do not start another one, hence
    // two tokens and the end. The second begins at column 202, after 200 letters and a space.
    Scanned scanned = Scan(std::string(200, 'q') + " " + std::string(130, '7'));
    ASSERT_EQ(scanned.tokens.size(), 3u);
    EXPECT_EQ(scanned.tokens[0].length, TOKEN_MAX_LENGTH);
    EXPECT_EQ(std::string(scanned.tokens[0].text), std::string(128, 'q'));
    EXPECT_EQ(scanned.tokens[1].code, 297);
    EXPECT_EQ(scanned.log,
              "t.bxsl(1:1) error: too many characters in token (maximum is 128).\n"
              "t.bxsl(1:202) error: too many characters in token (maximum is 128).\n");

    // A reserved word is reported and still returned, as code 347, so the tokens after it are
    // scanned as usual.
    Scanned reserved = Scan("Texture2D t; switch");
    EXPECT_EQ(Codes(reserved), (std::vector<int>{347, 296, 335, 347}));
    EXPECT_EQ(reserved.log,
              "t.bxsl(1:1) error: 'Texture2D' is a reserved word.\n"
              "t.bxsl(1:14) error: 'switch' is a reserved word.\n");
}

TEST(TokenizerTest, FileMarkersSwitchFileAndLine) {
    MessageLog log;
    Tokenizer tokenizer(&log, nullptr);
    ShaderSource source;
    source.file.Set("main.bxsl");
    source.code.Set("a\n@f \"lib/common\" 7\nb 08\n@f \"main.bxsl\" 2\nc @x d");
    source.line = 1;
    tokenizer.Reset();
    tokenizer.SetInput(source, false);
    struct Expected {
        const char* text;
        int line;
        const char* file;
    };
    const Expected expected[] = {{"a", 1, "main.bxsl"}, {"b", 7, "lib/common"}, {"08", 7, "lib/common"},
                                 {"c", 2, "main.bxsl"}, {"d", 2, "main.bxsl"}};
    for (const Expected& e : expected) {
        Token token;
        tokenizer.NextToken(token);
        EXPECT_STREQ(token.text, e.text);
        EXPECT_EQ(token.line, e.line) << e.text;
        // fileName follows the scanning position, so it is read before the next NextToken call can
        // move it to another file.
        EXPECT_STREQ(tokenizer.fileName.text, e.file) << e.text;
    }
    Token end;
    tokenizer.NextToken(end);
    EXPECT_EQ(end.code, TOKEN_END);
    EXPECT_STREQ(log.text.text, "lib/common(7:3) error: unexpected digit in octal literal.\n");

    // A huge marker number is clamped, an '@' at the very end is skipped.
    EXPECT_EQ(Scan("@f \"x\" 99999999999\ny").tokens[0].line, INT32_MAX);
    EXPECT_EQ(Codes(Scan("a @")), (std::vector<int>{296}));
}

TEST(TokenizerTest, StripComments) {
    struct Case {
        const char* text;
        const char* stripped;
    };
    const Case cases[] = {
        {"a/*x\ny*/b//c\r\nd", "a   \n   b  \nd"},
        {"a*/b", "a*/b"},
        {"x/*/y", "x    "},
        {"/*\tq\r\n*/", "  \t \n  "},
        {"\"//\" s", "\"  "},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(StripComments(c.text).text, c.stripped) << c.text;
    EXPECT_STREQ(StripComments(nullptr).text, "");

    // Stripping keeps lines, so positions after a block comment stay right.
    Scanned scanned = Scan("/* one\ntwo */ x", 1, nullptr, true);
    EXPECT_EQ(scanned.tokens[0].line, 2);
    EXPECT_EQ(scanned.tokens[0].column, 8);
}

TEST(TokenizerTest, ClassifyLiteral) {
    struct Case {
        const char* text;
        int32_t kind;
    };
    // Kind 0 is a boolean, 1 a floating point number, 3 an integer and 8 anything else. Only the
    // first token counts: "1.0 x" is still 1, while "-1" starts with an operator and gives 8, as
    // does an unsigned "7u".
    const Case cases[] = {{"true", 0}, {"false", 0}, {"1.5", 1}, {"1.0 x", 1}, {"0x10", 3}, {"42", 3},
                          {"7u", 8},   {"abc", 8},   {"", 8},    {"-1", 8},   {"08", 3},   {"Texture2D", 8}};
    for (const Case& c : cases) EXPECT_EQ(ClassifyLiteral(c.text), c.kind) << c.text;
    EXPECT_EQ(ClassifyLiteral(nullptr), 8);
}

}  // namespace
