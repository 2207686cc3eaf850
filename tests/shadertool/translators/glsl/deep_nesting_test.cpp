// The printing recurses once per tree level: sources nested as deep as the front end accepts
// translate for every target on a thread with a 1 MB stack.
#include <gtest/gtest.h>

#include <string>

#include "shadertool/descriptions/shader_types.h"
#include "translation_fixture.h"

#ifndef _WIN32
#include <pthread.h>
#endif

using namespace ShaderTool;
using namespace translator_test;

namespace {

constexpr int kDepth = 250;

// Puts four kinds of depth into one shader: 250 nested parentheses, a left-leaning sum of 249
// additions, an if with 124 chained else-ifs, and 240 nested blocks.
std::string NestedSources() {
    std::string parentheses = std::string(kDepth, '(') + "input.color" + std::string(kDepth, ')');
    std::string sum = "input.color.x";
    for (int i = 1; i < kDepth; ++i) sum += " + input.color.x";
    std::string chain = "if (s > 0.0) s = 0.0;";
    for (int i = 1; i < kDepth / 2; ++i) chain += " else if (s > " + std::to_string(i) + ".0) s = 1.0;";
    std::string blocks = std::string(kDepth - 10, '{') + " s += 1.0; " + std::string(kDepth - 10, '}');
    return "void main() { float4 c = " + parentheses + "; float s = " + sum + "; " + chain + " " + blocks +
           " output.color = c * s; }";
}

// Carries the failures out of the thread, so that the test's own thread makes the assertion.
struct Job {
    std::string failures;
};

void* TranslateAll(void* argument) {
    auto* job = static_cast<Job*>(argument);
    auto d = SpriteDescription();
    std::string code = NestedSources();
    Translation translation;
    for (uint32_t target : {ESSL20, ESSL30, GLSL21, GLSL31, SPIRV}) {
        Output out = translation.Run(target, SHADER_KIND_PIXEL, *d, code);
        // Finding all 250 parentheses right before the color shows that the nested expression was
        // printed to its full depth.
        if (!out.ok || out.text.find(std::string(kDepth, '(') + "_vary_color") == std::string::npos)
            job->failures += std::string(GetTargetName(target)) + ": " + out.log + "\n";
    }
    return nullptr;
}

TEST(DeepNesting, TranslatesOnASmallStack) {
    Job job;
#ifdef _WIN32
    TranslateAll(&job);
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The size must be set before pthread_create; the default stack is often larger and would hide
    // too deep a recursion.
    pthread_attr_setstacksize(&attributes, 1024 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, TranslateAll, &job), 0);
    // job lives on this function's stack, so the thread must end before job is read or destroyed.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
#endif
    EXPECT_EQ(job.failures, "");
}

}  // namespace
