// A RendImpOpenGLMulti on the recording driver, and small record builders.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_gl.h"
#include "renderer/opengl/gl_renderer.h"
#include "support/report_recorder.h"

// The opengl_version value the renderer reads (null: none).
extern const char* fake_opengl_version;
const char* ReadFakeParameter(const char* key);

class FakeRendererTest : public testing::Test {
protected:
    void SetUp() override {
        fake_opengl_version = nullptr;
        RendImpOpenGLMulti::read_parameter = ReadFakeParameter;
        video.width = 1280;
        video.height = 720;
        video.windowed = 1;
    }
    void TearDown() override { fake_opengl_version = nullptr; }

    // Initialises the renderer on the fake with that driver version and extensions.
    bool Start(const char* version = "4.5 (Core Profile) Fake", std::vector<std::string> extensions = {
                   "GL_EXT_texture_filter_anisotropic"}) {
        fake.version = version;
        fake.extensions = extensions;
        return renderer.Initialize(nullptr, nullptr, &video);
    }

    ReportRecorder reports;
    FakeGL fake;
    BX_VideoParameters video = {};
    RendImpOpenGLMulti renderer{&fake};
};

// A bitmap record of the given size (pixels filled when asked: byte i = i & 255).
struct TestBitmap {
    BitmapRecord record = {};
    std::vector<uint8_t> pixels;

    TestBitmap(int width, int height, int mip_levels, int type = BX_TEXTURE_TYPE_2D, bool with_pixels = false,
               int format = BX_TEXTURE_FORMAT_RGBA8) {
        record.name = const_cast<char*>("textures/test");
        record.width = width;
        record.height = height;
        record.pixel_width = width;
        record.pixel_height = height;
        record.mip_levels = int16_t(mip_levels);
        record.texture_type = type;
        record.format = format;
        record.pack_mode = 3;
        if (with_pixels) {
            pixels.resize(size_t(width) * size_t(height) * 4);
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i & 255);
            record.pixels = pixels.data();
        }
    }
    GL::Texture* texture() const { return static_cast<GL::Texture*>(record.hardware.texture); }
};
