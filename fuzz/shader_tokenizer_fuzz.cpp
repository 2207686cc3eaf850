// The BXSL tokenizer on arbitrary text, with and without comment stripping and a structure
// table: it reaches the end, keeps token texts within their limit, and lines only go back at
// file markers. The comment stripper keeps the line count; the classifier answers a class.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "shadertool/front_end/tokenizer.h"

namespace {

class Structs : public ShaderTool::StructTypeTable {
public:
    bool IsStructType(const char* name) const override { return name[0] == 'S'; }
};

int Lines(const char* text) {
    int lines = 0;
    for (; *text; ++text) lines += *text == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ShaderTool;
    if (size < 1 || size > (1u << 16)) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    text = text.c_str();  // the engine's texts end at their first NUL
    bool strip = data[0] & 1;

    BXString stripped = StripComments(text.c_str());
    std::string withoutReturns;
    for (char c : text)
        if (c != '\r') withoutReturns.push_back(c);
    FuzzCheck(Lines(stripped.text) == Lines(withoutReturns.c_str()));
    FuzzCheck(std::strlen(stripped.text) <= text.size());

    int32_t kind = ClassifyLiteral(text.c_str());
    FuzzCheck(kind == 0 || kind == 1 || kind == 3 || kind == 8);

    MessageLog log;
    Structs structs;
    Tokenizer tokenizer(&log, (data[0] & 2) ? &structs : nullptr);
    ShaderSource source;
    source.file.Set("fuzz.bxsl");
    source.code.Set(text.c_str());
    source.line = 1;
    tokenizer.Reset();
    tokenizer.SetInput(source, strip);
    bool markers = std::string(strip ? stripped.text : text.c_str()).find("@f") != std::string::npos;
    int lastLine = 1;
    for (size_t steps = 0;; ++steps) {
        FuzzCheck(steps <= text.size() + 1);  // every token consumes input
        Token token;
        token.code = TOKEN_NONE;
        tokenizer.NextToken(token);
        FuzzCheck(token.length >= 0 && token.length <= TOKEN_MAX_LENGTH);
        FuzzCheck(std::strlen(token.text) == static_cast<size_t>(token.length));
        FuzzCheck(token.column >= 1);
        if (!markers) FuzzCheck(token.line >= lastLine);
        lastLine = token.line;
        if (token.code == TOKEN_END) break;
    }
    return 0;
}
