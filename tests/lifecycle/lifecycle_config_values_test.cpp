// Broken values in a game's prog.xml and developer.xml, through the real start-up: the run goes
// on with a sound value and its log names the file, the key and what was used instead.
#include <filesystem>
#include <string>

#include "core/engine_state.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "support/lifecycle_test_env.h"

namespace {

std::string ProgXml(const std::string& application, const std::string& resolutions) {
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
           "<node id=\"APPLICATION\" program_id=\"sample\" name=\"Sample Game\" developer=\"Test Dev\" "
           "version=\"1.0.0\" reference_resolution=\"640x480\" sample_frames=\"2\" " +
           application + " />\n</array>\n<array id=\"VARIANTS\">\n<node id=\"WINDOWS\" resolutions=\"" + resolutions +
           "\" />\n</array>\n</root>\n";
}

std::string DeveloperXml(const std::string& developer) {
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node id=\"DEVELOPER\" " + developer +
           " />\n</array>\n</root>\n";
}

}  // namespace

// Through the display choice the programs install; on the scripted 1920 x 1080 desktop a window
// from "*" is 1768 x 992 (the built-in size nearest the desktop's aspect that fits it), from the
// sample's list 640 x 480. The log says it in either mode (in developer mode a popup too).
TEST_F(LifecycleTest, BrokenValuesOfTheFilesAreReplacedAndLogged) {
    BXGraphicsLink graphics = BXI_GetGraphicsLink();
    graphics.expand_resolution_list = BXI_GetEngineGraphicsLink().expand_resolution_list;
    graphics.select_optimal_resolution = BXI_GetEngineGraphicsLink().select_optimal_resolution;
    BXI_SetGraphicsLink(&graphics);
    struct Case {
        const char* application;
        const char* developer;
        const char* resolutions;
        int width, height, frame_time;
        const char* warning;
    } const cases[] = {
        {"", "force_resolution=\"100000x100000\"", "640x480,800x600", 640, 480, 0,
         "[WARNING] developer.xml: force_resolution '100000x100000' is not a window size (1x1 to 8192x8192); it is "
         "ignored."},
        {"", "developer_mode=\"1\" force_resolution=\"100000x100000\"", "640x480,800x600", 640, 480, 0,
         "[WARNING] developer.xml: force_resolution '100000x100000' is not a window size"},
        {"", "force_resolution=\"0x0\"", "640x480,800x600", 640, 480, 0,
         "developer.xml: force_resolution '0x0' is not"},
        {"", "", "100000x100000", 1768, 992, 0,
         "prog.xml: variant 'WINDOWS' resolutions entry '100000x100000' is not a window size"},
        {"", "", "0x0", 1768, 992, 0, "prog.xml: variant 'WINDOWS' resolutions '0x0' holds no window size"},
        {"fps_limit=\"-1\"", "", "640x480", 640, 480, 0,
         "[WARNING] prog.xml: fps_limit '-1' is not a frame rate of 0 or more; frames are not paced (frame time 0 "
         "ms)."},
        {"fps_limit=\"fast\"", "", "640x480", 640, 480, 500, "prog.xml: fps_limit 'fast' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.application) + c.developer + " / " + c.resolutions);
        PutResource("prog.xml", ProgXml(c.application, c.resolutions));
        PutResource("developer.xml",
                    DeveloperXml(std::string("logging_verbose_level=\"WARNING\" force_windowed=\"1\" ") + c.developer));
        ASSERT_TRUE(BXI_PreInitialize());
        const BraxoState& state = BXI_GetEngineState();
        EXPECT_EQ(state.video.width, c.width);
        EXPECT_EQ(state.video.height, c.height);
        EXPECT_EQ(state.program->video.frame_time, c.frame_time);
        ASSERT_TRUE(BXI_InitializeCore());
        RunFrames(2);
        BXI_Shutdown();
        EXPECT_EQ(Count(c.warning), 1) << LogText();
        EXPECT_EQ(Count("No resolution found"), 0);
        std::error_code ignored;
        std::filesystem::remove_all(data_home_, ignored);
    }
}
