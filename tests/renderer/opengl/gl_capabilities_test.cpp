// Version parsing and selection, the capability probe and the entry points it resolves,
// against the recording driver.
#include <gtest/gtest.h>

#include "fake_gl.h"
#include "renderer/opengl/gl_api.h"
#include "renderer/opengl/gl_capabilities.h"
#include "support/report_recorder.h"

namespace {

// Both numbers come back as 0 when the text cannot be read, null included. A nine-digit minor
// number is returned whole, while ten digits give 0 and leave the major number at 3, although
// 1234567890 would fit in 32 bits.
TEST(GLVersionText, ParsesMajorAndMinor) {
    struct Case {
        const char* text;
        uint32_t major, minor;
    } cases[] = {
        {"4.6.0 NVIDIA 531.41", 4, 6}, {"2.1 Mesa 22.3.6", 2, 1}, {"4.5 (Core Profile) Mesa", 4, 5},
        {"abc", 0, 0},                 {nullptr, 0, 0},          {"3.1234567890 x", 3, 0},
        {"3.123456789", 3, 123456789}, {"              4.4", 0, 0},  // the dot lies past 15 characters
    };
    for (const Case& c : cases) {
        // Seeded with a value no case expects, so a parser that returned early without writing its
        // outputs would fail the rows that want 0.
        uint32_t major = 99, minor = 99;
        BXGL_ParseVersion(c.text, &major, &minor);
        EXPECT_EQ(major, c.major) << (c.text ? c.text : "null");
        EXPECT_EQ(minor, c.minor) << (c.text ? c.text : "null");
    }
}

TEST(GLVersionText, OverrideMustNameARowOfTheTable) {
    EXPECT_EQ(BXGL_ReadVersionOverride("3.3"), 5);
    EXPECT_EQ(BXGL_ReadVersionOverride("4.4"), 0);
    EXPECT_EQ(BXGL_ReadVersionOverride("2.1"), 9);
    // A driver may report 4.6 and be accepted, but 4.6 is no row of the table and so cannot be
    // asked for.
    EXPECT_EQ(BXGL_ReadVersionOverride("4.6"), -1);
    EXPECT_EQ(BXGL_ReadVersionOverride("1.5"), -1);
    EXPECT_EQ(BXGL_ReadVersionOverride(nullptr), -1);
}

// ok holds the result of the last step that ran. When selection fails the probe is not started and
// its fields hold no result.
struct Selected {
    bool ok;
    BXGLVersion version;
    BXGLCapabilityProbe probe;
};

// Version selection and probe as the renderer runs them.
void Probe(FakeGL& fake, int override_index, Selected& out) {
    // BXGL_SelectVersion receives no context, so it reaches the fake through the entry points
    // loaded here. They have to come first, and again for each new fake.
    BXGL_LoadQueryEntryPoints(&fake);
    out.ok = BXGL_SelectVersion("OpenGL", override_index, &out.version);
    if (!out.ok) return;
    // The probe is given the selected version and not the driver's own, so an override to 3.3 on a
    // 4.5 driver also limits what the probe resolves.
    out.probe.context = &fake;
    out.probe.gl_major = out.version.gl_major;
    out.probe.gl_minor = out.version.gl_minor;
    out.probe.glsl_major = out.version.glsl_major;
    out.probe.glsl_minor = out.version.glsl_minor;
    out.ok = BXGL_RunCapabilityProbe(&out.probe);
}

// The GL and GLSL numbers differ below 3.3: 3.2 pairs with 1.50, 3.1 with 1.40 and 3.0 with 1.20.
// At the top, a 4.6 context stays at 4.40. The shader target is 8 from GLSL 1.40 up and 4 for
// 1.20.
TEST(GLVersionSelection, PicksTheGlslVersionAndTargetOfEachContext) {
    struct Case {
        const char* version;
        // A row of the version table, or -1 for no override.
        int override_index;
        uint32_t gl_major, gl_minor, glsl_major, glsl_minor;
        int32_t target;
    } cases[] = {
        {"4.6.0 Fake", -1, 4, 6, 4, 40, 8}, {"4.5 Fake", 5, 3, 3, 3, 30, 8},  // opengl_version 3.3
        {"3.3 Fake", 0, 3, 3, 3, 30, 8},                                      // 4.4 is above: ignored
        {"3.2 Fake", -1, 3, 2, 1, 50, 8},   {"3.1 Fake", -1, 3, 1, 1, 40, 8},
        {"3.0 Fake", -1, 3, 0, 1, 20, 4},   {"4.5 Fake", 9, 2, 1, 1, 20, 4},
    };
    for (const Case& c : cases) {
        ReportRecorder reports;
        FakeGL fake;
        fake.version = c.version;
        // The row that overrides to 2.1 needs this: there framebuffer objects come from an
        // extension, and without one the probe fails.
        fake.extensions = {"GL_ARB_framebuffer_object"};
        Selected s;
        Probe(fake, c.override_index, s);
        ASSERT_TRUE(s.ok) << c.version;
        EXPECT_EQ(s.version.gl_major, c.gl_major) << c.version;
        EXPECT_EQ(s.version.gl_minor, c.gl_minor) << c.version;
        EXPECT_EQ(s.version.glsl_major, c.glsl_major) << c.version;
        EXPECT_EQ(s.version.glsl_minor, c.glsl_minor) << c.version;
        EXPECT_EQ(s.probe.shader_target, c.target) << c.version;
        // The line is printed when an override takes effect. Row 0 asks a 3.3 driver for 4.4, is
        // dropped, and must leave no such line.
        bool overridden = reports.Count(ReportRecorder::kPrint, "Overriding renderer version to") == 1;
        EXPECT_EQ(overridden, c.override_index == 5 || c.override_index == 9) << c.version;
    }
}

TEST(GLVersionSelection, LogsVersionProfileAndShadingLanguage) {
    ReportRecorder reports;
    FakeGL fake;
    fake.version = "4.5 (Core Profile) Mesa 22.3.6";
    Selected s;
    Probe(fake, -1, s);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Using OpenGL renderer version 4.5 (core profile)."), 1);
    EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "Using OpenGL Shading Language version 4.40."), 1);

    ReportRecorder compatibility;
    // The version text still says Core Profile, yet the log must now say compatibility: the
    // profile comes from the driver's state and not from the text.
    fake.core_profile = false;
    Probe(fake, -1, s);
    EXPECT_EQ(compatibility.Count(ReportRecorder::kPrint, "version 4.5 (compatibility profile)."), 1);
}

// Unreadable text parses as 0.0 and so ends in the same refusal as a version that is too old.
TEST(GLVersionSelection, RefusesVersionsBelow21) {
    for (const char* version : {"2.0 Old", "1.4", "garbage"}) {
        ReportRecorder reports;
        FakeGL fake;
        fake.version = version;
        BXGL_LoadQueryEntryPoints(&fake);
        BXGLVersion selected;
        EXPECT_FALSE(BXGL_SelectVersion("OpenGL", -1, &selected)) << version;
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "is not supported."), 1) << version;
    }
}

// The masks combine what the version implies with what the extensions add. On 2.1 the EXT
// framebuffer extension gives 0x140. The ARB one with the two vertex array extensions gives 0xD40,
// which is 0x140 plus 0xC00.
TEST(GLCapabilities, FeatureBitsFollowVersionAndExtensions) {
    struct Case {
        const char* version;
        std::vector<std::string> extensions;
        uint32_t flags;
    } cases[] = {
        {"4.5", {"GL_EXT_texture_filter_anisotropic"}, 0xDFB},
        {"4.1", {}, 0xDE2},
        {"3.0", {"GL_ARB_buffer_storage", "GL_EXT_texture_storage"}, 0x55A},
        {"2.1", {"GL_EXT_framebuffer_object"}, 0x140},
        {"2.1", {"GL_ARB_framebuffer_object", "GL_ARB_vertex_array_object", "GL_EXT_vertex_array_bgra"}, 0xD40},
    };
    for (const Case& c : cases) {
        ReportRecorder reports;
        FakeGL fake;
        fake.version = c.version;
        fake.extensions = c.extensions;
        Selected s;
        Probe(fake, -1, s);
        ASSERT_TRUE(s.ok) << c.version;
        EXPECT_EQ(s.probe.feature_flags, c.flags) << c.version;
        // One line per feature after the heading, in bit order.
        std::vector<std::string> lines;
        // Kept as a plain list because the position after the heading matters, which a count would
        // not show.
        for (const auto& e : reports.Entries()) lines.push_back(e.text);
        auto heading = std::find(lines.begin(), lines.end(), "OpenGL renderer supports the following features:");
        ASSERT_NE(heading, lines.end());
        // The iterator advances for set bits alone, so a line printed for a clear bit would shift
        // the list and fail the next comparison. With 0x140 the two lines after the heading must
        // name 0x40 and then 0x100.
        for (uint32_t bit = 1; bit <= 0x800; bit <<= 1) {
            if (!(c.flags & bit)) continue;
            ++heading;
            // Stops before the end is dereferenced when fewer lines were printed than bits are
            // set.
            ASSERT_NE(heading, lines.end());
            EXPECT_EQ(*heading, BXGL_GetFeatureName(bit));
        }
    }
}

// The single GL_EXTENSIONS string is gone from later core profiles, so from 3.0 the names are
// fetched by index, three calls for three names. Both ways must end in the same form, names joined
// by single spaces.
TEST(GLCapabilities, ExtensionsComeFromGetStringBelow30AndGetStringiFrom30) {
    FakeGL old_driver;
    old_driver.version = "2.1";
    old_driver.extensions = {"GL_ARB_framebuffer_object", "GL_EXT_texture_filter_anisotropic"};
    Selected a;
    Probe(old_driver, -1, a);
    ASSERT_TRUE(a.ok);
    EXPECT_STREQ(a.probe.extensions, "GL_ARB_framebuffer_object GL_EXT_texture_filter_anisotropic");
    EXPECT_TRUE(old_driver.Called(Call("glGetString", GL_EXTENSIONS)));
    EXPECT_EQ(old_driver.Count("glGetStringi"), 0);

    FakeGL new_driver;
    new_driver.version = "3.3";
    new_driver.extensions = {"GL_A", "GL_B", "GL_C"};
    Selected b;
    Probe(new_driver, -1, b);
    EXPECT_STREQ(b.probe.extensions, "GL_A GL_B GL_C");
    EXPECT_EQ(new_driver.Count("glGetStringi"), 3);
    EXPECT_FALSE(new_driver.Called(Call("glGetString", GL_EXTENSIONS)));
}

TEST(GLCapabilities, ResolvesOnlyTheGroupsOfTheSelectedVersion) {
    FakeGL fake;
    fake.version = "4.5";
    Selected s;
    Probe(fake, 5, s);  // opengl_version 3.3 on a 4.5 driver
    ASSERT_TRUE(s.ok);
    for (const char* name : {"glClear", "glBindFramebuffer", "glDrawElementsInstanced", "glGetStringi"})
        EXPECT_TRUE(fake.LookedUp(name)) << name;
    // The 4.5 driver has these, but they lie above the selected 3.3 and must not even be looked
    // up.
    for (const char* name : {"glTexStorage2D", "glBufferStorage", "glDebugMessageCallback"})
        EXPECT_FALSE(fake.LookedUp(name)) << name;
    EXPECT_NE(gl.glDrawElementsInstanced, nullptr);
    // gl is one table shared by the tests, so a pointer resolved by an earlier test on a newer
    // version must not survive into this one.
    EXPECT_EQ(gl.glTexStorage2D, nullptr);

    FakeGL full;
    full.version = "4.5";
    Selected t;
    Probe(full, -1, t);
    for (const char* name : {"glTexStorage2D", "glBufferStorage", "glDebugMessageCallback", "glInvalidateFramebuffer"})
        EXPECT_TRUE(full.LookedUp(name)) << name;
}

// Version 2.1 has no framebuffer objects in its core. The probe prefers the ARB extension with its
// plain names, falls back to the EXT one with suffixed names, and fails when neither is listed.
TEST(GLCapabilities, FramebufferObjectsOn21ComeFromArbOrExtNamesOrInitialisationFails) {
    {
        FakeGL fake;
        fake.version = "2.1 Fake";
        fake.extensions = {"GL_EXT_framebuffer_object"};
        Selected s;
        Probe(fake, -1, s);
        ASSERT_TRUE(s.ok);
        for (const char* name : {"glBindFramebufferEXT", "glCheckFramebufferStatusEXT", "glDeleteFramebuffersEXT",
                                 "glFramebufferTexture2DEXT", "glGenerateMipmapEXT", "glGenFramebuffersEXT"})
            EXPECT_TRUE(fake.LookedUp(name)) << name;
        EXPECT_FALSE(fake.LookedUp("glBindFramebuffer"));
        ASSERT_NE(gl.glBindFramebuffer, nullptr);
        // The suffixed functions are stored in the unsuffixed slots, so callers need not know
        // which extension supplied them. The fake records the call under the plain name.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 3);
        EXPECT_TRUE(fake.Called(Call("glBindFramebuffer", GL_FRAMEBUFFER, 3)));
    }
    {
        FakeGL fake;
        fake.version = "2.1 Fake";
        fake.extensions = {"GL_ARB_framebuffer_object", "GL_EXT_framebuffer_object"};
        Selected s;
        Probe(fake, -1, s);
        ASSERT_TRUE(s.ok);
        EXPECT_TRUE(fake.LookedUp("glGenerateMipmap"));
        EXPECT_FALSE(fake.LookedUp("glGenerateMipmapEXT"));
    }
    {
        ReportRecorder reports;
        FakeGL fake;
        fake.version = "2.1 Fake";
        // An extension is present, but none that brings framebuffer objects. Version 2.1 itself
        // passes selection, so the failure comes from the probe.
        fake.extensions = {"GL_ARB_texture_storage"};
        Selected s;
        Probe(fake, -1, s);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "OpenGL renderer failed to get the required extensions."), 1);
    }
}

// Eight calls go in and six come out. glDrawBuffers and glDrawElementsInstanced do nothing on this
// context, float depth values are widened to double, and 32-bit float depth textures become 32-bit
// integer ones with a matching upload type. The RGBA8 call passes unchanged.
TEST(GLCapabilities, AdaptersOfOldContexts) {
    FakeGL fake;
    fake.version = "2.1 Fake";
    // Texture storage is listed so that glTexStorage2D can be called on 2.1 as well.
    fake.extensions = {"GL_ARB_framebuffer_object", "GL_ARB_texture_storage"};
    Selected s;
    Probe(fake, -1, s);
    ASSERT_TRUE(s.ok);
    // The whole call list is compared below, so the calls made during set-up have to go.
    fake.ClearCalls();
    // 0.5, 0.25 and 0.75 are exact in binary, so the widened values equal the double literals
    // expected below.
    gl.glClearDepth(0.5f);
    gl.glDepthRange(0.25f, 0.75f);
    GLenum buffers[4] = {GL_COLOR_ATTACHMENT0, GL_NONE, GL_NONE, GL_NONE};
    gl.glDrawBuffers(4, buffers);
    gl.glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 4, 4, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, 4, 4);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    std::vector<std::string> expected = {
        Call("glClearDepth", 0.5),
        Call("glDepthRange", 0.25, 0.75),
        Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32, 4, 4, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
             nullptr),
        Call("glTexStorage2D", GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32, 4, 4),
        Call("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr),
        Call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr),
    };
    EXPECT_EQ(fake.calls, expected);
}
}  // namespace
