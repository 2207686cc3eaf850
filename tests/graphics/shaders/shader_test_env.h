// Shaders against the recording renderer, with a temporary res:// for Shader XML files and
// stage files. Translation errors reach the engine's message box through the host's popup
// policy (logging started, developer mode as the fixture says, minimum level ERROR); the
// system box itself is replaced by a recording one that gives scripted answers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/fs_test_env.h"
#include "graphics/shaders/shader_manager.h"
#include "platform/popup.h"
#include "support/recording_renderer.h"

namespace shader_test {

// Keeps the vertex and pixel code each created program was given.
class CodeRecordingRenderer : public RecordingRenderer {
public:
    struct Created {
        std::string name;
        std::string vertex;
        std::string pixel;
    };
    std::vector<Created> created;
    bool CreateShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                      BXByteBuffer* code) override;
};

// A Shader XML of version 2.3 with the default shader's interface and the given extra arrays
// and sources.
std::string ShaderXML(const std::string& extra_arrays, const std::string& sources);

class ShaderTest : public fs_test::FileSystemTest {
protected:
    explicit ShaderTest(bool developer_mode = false) : FileSystemTest(developer_mode), developer_mode_(developer_mode) {}
    void SetUp() override;
    void TearDown() override;

public:
    // The buttons the boxes give in turn (Continue once they run out), and what they showed.
    struct Box {
        int buttons;
        std::string caption;
        std::string text;
    };
    std::vector<BXPopupButton> box_answers_;
    std::vector<Box> boxes_;
    std::vector<std::string> box_texts_;
    std::function<void()> before_answer_;

protected:
    bool developer_mode_;
    CodeRecordingRenderer renderer_;
};

}  // namespace shader_test
