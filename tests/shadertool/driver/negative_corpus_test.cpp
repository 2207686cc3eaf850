// The negative corpus: one case per message of the Shader XML reader, the tokenizer, the
// preprocessor, the parser, the checks, the stage structures and the translators' refusals,
// each with its exact log. The cases are data (negative_corpus.txt); this runs them all.
//
// The data file: "@case name" starts a case; "@target NAME" (default GLSL31) and "@kind
// vertex|pixel|rchit|rgen|rmiss" (default pixel) pick the translation; "@xml" replaces the
// default Shader XML body ($INFO, $IO, $IO_NO_TEXTURES and $SOURCES expand to the default
// arrays); "@code" is the code of the case's kind; "@file NAME" adds a file beside the Shader
// XML; "@define NAME=VALUE" adds an extra preprocessor definition; "@generate-parentheses N"
// and "@generate-sum N" make the code; "@log" is the expected log. A block runs to the next line
// that starts with '@'; "@section" lines are headings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/translate_for_test.h"

using namespace ShaderTool;

namespace {

struct Case {
    std::string name;
    uint32_t target = GLSL31;
    int kind = SHADER_KIND_PIXEL;
    std::string xml;
    std::string code;
    std::map<std::string, std::string> files;
    std::vector<std::string> definitions;
    std::string log;
    int line = 0;
};

const char* const kVertexCode = "void main() { output.position = input.position * constants.wvp; output.uv = input.uv; }\n";
const char* const kPixelCode = "void main() { output.color = sampleTexture(texture.diffuse, input.uv); }\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string ExpandXML(std::string body) {
    const std::string io_no_textures =
        "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/><node id=\"color\" semantic=\"COLOR\"/>"
        "<node id=\"uv\" semantic=\"TEXTURE_COORDINATE_0\"/></array>\n"
        "<array id=\"vertex_constants\"><node id=\"wvp\" type=\"FLOAT4X4\" semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\"/>"
        "</array>\n<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
        "<node id=\"uv\" type=\"FLOAT2\"/></array>\n<array id=\"pixel_output\"><node id=\"color\"/></array>\n";
    body = Replace(body, "$INFO",
                   "<array id=\"info\"><node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"4\"/></array>\n");
    body = Replace(body, "$IO_NO_TEXTURES", io_no_textures);
    body = Replace(body, "$IO", io_no_textures + "<array id=\"pixel_textures\"><node id=\"diffuse\" type=\"2D\"/></array>\n");
    body = Replace(body, "$SOURCES",
                   "<array id=\"sources\"><node type=\"vertex\" file=\"v.bxsl\"/><node type=\"pixel\" file=\"p.bxsl\"/>"
                   "</array>\n");
    return "<?xml version=\"1.0\"?>\n<root>\n" + body + "\n</root>\n";
}

int KindOf(const std::string& name) {
    for (int kind = 0; kind < SHADER_KIND_COUNT; ++kind)
        if (name == GetShaderKindName(kind)) return kind;
    return -1;
}

const char* CodeFile(int kind) {
    return kind == SHADER_KIND_VERTEX ? "v.bxsl" : kind == SHADER_KIND_PIXEL ? "p.bxsl" : "m.bxsl";
}

std::vector<Case> ReadCases(const std::string& path) {
    std::ifstream in(path);
    std::vector<Case> cases;
    std::string line, block, argument;
    std::string* into = nullptr;
    int number = 0;
    auto endBlock = [&]() {
        if (into) *into = block;
        into = nullptr;
        block.clear();
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] != '@') {
            if (into) block += line + "\n";
            continue;
        }
        endBlock();
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        argument = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "@case") {
            cases.push_back(Case());
            cases.back().name = argument;
            cases.back().line = number;
            continue;
        }
        if (word == "@section" || cases.empty()) continue;
        Case& c = cases.back();
        if (word == "@target") c.target = ParseTargetName(argument.c_str());
        else if (word == "@kind") c.kind = KindOf(argument);
        else if (word == "@xml") into = &c.xml;
        else if (word == "@code") into = &c.code;
        else if (word == "@log") into = &c.log;
        else if (word == "@file") into = &c.files[argument];
        else if (word == "@define") {
            const size_t equals = argument.find('=');
            c.definitions.push_back(argument.substr(0, equals));
            c.definitions.push_back(equals == std::string::npos ? "" : argument.substr(equals + 1));
        } else if (word == "@generate-parentheses") {
            const int n = std::atoi(argument.c_str());
            c.code = "void main() { float a = " + std::string(n, '(') + "1.0" + std::string(n, ')') +
                     "; output.color = float4(a, a, a, a); }\n";
        } else if (word == "@generate-sum") {
            std::string sum = "1.0";
            for (int i = 1; i < std::atoi(argument.c_str()); ++i) sum += " + 1.0";
            c.code = "void main() { float a = " + sum + "; output.color = float4(a, a, a, a); }\n";
        } else {
            ADD_FAILURE() << path << ":" << number << ": unknown line " << line;
        }
    }
    endBlock();
    return cases;
}

class NegativeCorpus : public shader_test::TranslateForTest {};

TEST_F(NegativeCorpus, EveryMessageWithItsExactLog) {
    const std::vector<Case> cases = ReadCases(BRAXO_NEGATIVE_CORPUS);
    ASSERT_GE(cases.size(), 80u);
    const bool print = std::getenv("BRAXO_PRINT_NEGATIVE_CORPUS") != nullptr;
    for (const Case& c : cases) {
        ASSERT_NE(c.target, 0u) << c.name;
        ASSERT_GE(c.kind, 0) << c.name;
        std::map<std::string, std::string> files = c.files;
        files["v.bxsl"] = kVertexCode;
        files["p.bxsl"] = kPixelCode;
        files["m.bxsl"] = "void main() { }\n";
        if (!c.code.empty()) files[CodeFile(c.kind)] = c.code;
        const std::string xml = ExpandXML(c.xml.empty() ? "$INFO $IO $SOURCES" : c.xml);
        std::string log;
        bool ok = LoadText(xml, files);
        if (!ok) {
            log = Log();
        } else {
            shader_test::TranslateOptions options;
            options.definitions = c.definitions;
            shader_test::Translation t = Translate(c.kind, c.target, options);
            ok = t.ok;
            log = t.log;
        }
        if (print) std::cout << "@case " << c.name << "\n@log\n" << log;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(log, c.log) << "case '" << c.name << "' at line " << c.line;
    }
}

}  // namespace
