// Test helper of the shader tool chain: loads a Shader XML (a corpus file, or a text with its
// code files) into an in-memory res://, preprocesses and parses one of its sources for one
// target and translates it through ShaderTool::CreateTranslator, the way the translation
// driver does for one job and one target.
//
// Use it as a fixture (it installs the in-memory file system of ShaderToolTest):
//
//   class MyTranslatorTest : public shader_test::TranslateForTest {};
//   TEST_F(MyTranslatorTest, Corpus) {
//       ASSERT_TRUE(LoadCorpus("language.xml")) << Log();
//       shader_test::Translation t = Translate(ShaderTool::SHADER_KIND_PIXEL, ShaderTool::GLSL31);
//       EXPECT_TRUE(t.ok) << t.log;
//   }
//
// Link the library braxo_shader_test_support (tests/shadertool/CMakeLists.txt); it carries the
// include folder tests/shadertool and the corpus folder.
//
// Rules:
// - Every corpus file is copied below res://corpus/ so that relative code files and includes
//   resolve as they do at run time; a text given in memory lives at res://memory/shader.xml.
// - A translation uses a fresh translator of the target, made by the factory, and the output is
//   the header, a line feed and the body (the body alone when the header is empty).
// - The log holds every message of every step; ok is false as soon as any step failed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shader_test_env.h"
#include "shadertool/descriptions/message_log.h"
#include "shadertool/front_end/parse_context.h"
#include "shadertool/front_end/preprocessor.h"
#include "shadertool/shader_xml/shader_xml_reader.h"

namespace shader_test {

// The corpus folder on disk, with a trailing "/".
std::string CorpusFolder();
// File names of every Shader XML in the corpus folder (not its sub-folders), sorted.
std::vector<std::string> CorpusShaderXMLs();
// Bytes of a file on disk; empty when it cannot be read.
std::string ReadDiskFile(const std::string& path);

struct Translation {
    bool ok = false;
    std::string text;  // the translated text (header, line feed, body)
    std::string log;   // the message log of the run
};

struct TranslateOptions {
    uint32_t levelMask = 0;
    std::vector<std::string> definitions;  // extra preprocessor definitions: names and values alternating
};

class TranslateForTest : public ShaderToolTest {
protected:
    TranslateForTest();
    ~TranslateForTest() override;

    // Loads one corpus Shader XML ("language.xml") with its sources' code. False with Log().
    bool LoadCorpus(const std::string& name);
    // Loads a Shader XML text; files maps names relative to the XML to their bytes.
    bool LoadText(const std::string& xml, const std::map<std::string, std::string>& files = {});
    // Loads a Shader XML at a virtual path already in the memory file system.
    bool LoadPath(const std::string& path);

    // The description of the loaded Shader XML.
    const ShaderTool::ShaderDescription& Description() const { return reader_.description; }
    // The source that a target of the given kind uses: the one written for the target when
    // there is one, else the all-targets source; null when there is none.
    const ShaderTool::ShaderSource* SourceFor(int kind, uint32_t target) const;

    // Preprocesses and parses the source of a kind for a target. The tree stays in Context().
    bool Parse(int kind, uint32_t target, const TranslateOptions& options = {});
    // Parses and translates the source of a kind for a target.
    Translation Translate(int kind, uint32_t target, const TranslateOptions& options = {});

    ShaderTool::ParseContext& Context() { return *parse_; }
    const std::string& PreprocessedText() const { return preprocessed_; }
    std::string Log() const { return log_.text.text ? log_.text.text : ""; }

    ShaderTool::MessageLog log_;

private:
    bool ReadLoaded(const std::string& path);

    ShaderTool::ShaderXMLReader reader_{&log_};
    std::unique_ptr<ShaderTool::Preprocessor> preprocessor_;
    std::unique_ptr<ShaderTool::ParseContext> parse_;
    std::string preprocessed_;
};

}  // namespace shader_test
