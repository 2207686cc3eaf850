// Small BXSL sources with their descriptions that together use every statement form, operator
// kind, intrinsic, sampling function and interface kind the GLSL-family and Vulkan translators
// print. The reference-compiler tests translate each for every target it may target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "translation_fixture.h"

namespace translator_test {

struct CoverageSource {
    std::string name;
    int kind;
    uint32_t mustTranslate;  // targets that must accept the source; others may refuse it
    std::shared_ptr<ShaderTool::ShaderDescription> description;
    std::string code;
};

std::vector<CoverageSource> CoverageSources();

}  // namespace translator_test
