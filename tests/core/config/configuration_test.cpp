/*
 * Runs BXI_ReadConfiguration on fixture files and on generated prog.xml and developer.xml texts,
 * then checks what it leaves in the engine state, the program record and the recorders. Most tests
 * are tables: a row's attribute texts become XML through ProgXml and DeveloperXml,
 * ConfigTest::Read resets the state and reads them, and the row's other columns are compared. The
 * popup, report, exit code and manifest recorders keep adding up across reads, so a loop clears
 * those it counts. Popups arrive during the read, while warnings about replaced values wait for
 * BXI_ReportConfigurationWarnings.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config_test_util.h"
#include "core/config/configuration.h"
#include "core/config/features.h"
#include "data/data_manager.h"
#include "filesystem/schemes.h"
#include "platform/process.h"

namespace {

// The hooks are free functions with no object to count in, so the count is kept here. SetUp puts
// it back to 0, and the first test expects exactly 1 after one read.
int g_renderer_bindings = 0;
void CountRendererBinding() { ++g_renderer_bindings; }
// Upper case on purpose: the tests expect the locale "en", so they also show that the hook's
// answer is lowered.
const char* LanguageEn() { return "EN"; }
// Knows a single key name. The first test expects 123 as the console toggle key, which shows that
// the name in the file went through this hook; any other name gives 0.
uint32_t InputCodeOf(const char* name) { return std::strcmp(name, "F12") == 0 ? 123u : 0u; }

class ConfigurationTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        g_renderer_bindings = 0;
        // Filled by position, so the order here must follow the members of BXConfigurationHooks.
        BXConfigurationHooks hooks = {CountRendererBinding, LanguageEn, InputCodeOf};
        BXI_SetConfigurationHooks(&hooks);
    }
    // Joins the recorded popup texts, each ended by a bar, for a failure message, so that an
    // unexpected popup can be read from the test output.
    static std::string PopupTexts() {
        std::string all;
        for (const Popup& popup : popups) all += popup.text + "|";
        return all;
    }
};

// The broad check: one read of a complete game file with a developer file beside it, covering
// texts, numbers, manifests, the renderer hook and the absence of popups. The later tests take
// single keys apart.
TEST_F(ConfigurationTest, ReadsTheGameAndDeveloperFilesIntoRecordAndState) {
    PutFixture("prog.xml");
    PutFixture("developer.xml");
    ASSERT_TRUE(BXI_ReadConfiguration());

    const BraxoState& s = State();
    const BX_ProgramInterface& record = *s.program;
    // Compares addresses: after a read the program pointer leads to the host_program record inside
    // the state, not to a copy, so writing through either changes both.
    EXPECT_EQ(&record, &s.host_program);
    struct Text {
        const char* what;
        const char* actual;
        const char* expected;
    };
    // EXPECT_STREQ tells a null pointer from an empty text, so a nullptr here means the setting
    // was left unset, not that it was read as "".
    const Text texts[] = {
        {"id", record.id, "sky hop"},
        {"title (variant)", record.title, "Sky Hop Large"},
        {"developer", record.developer_name, "Pinewood Games"},
        {"version", record.version, "1.4.2"},
        {"locale (variant auto, lowered)", s.locale, "en"},
        {"video locale", record.video.locale, "en"},
        {"first list", s.features[0], "A,DEVELOPER_MODE,B"},
        {"second list", s.features[1], "STEAM"},
        {"third list", s.features[2], nullptr},
        {"control interfaces", s.control_interfaces, "keyboard"},
        {"packages", s.packages, "data-common,data-ui"},
        {"addon packages", s.addon_packages, "data-pc"},
        {"gfx packages", s.gfx_packages, "gfx-720,gfx-1080"},
        {"resolutions", s.resolutions, "1920x1080,1280x720"},
        {"variant", s.variant_id, "WINDOWS/LARGE"},
        {"pak folder", s.pak_folder, "paks/"},
        {"developer packages", s.developer_packages, "dev-tools"},
        {"input implementation (developer's)", s.input_implementation, "devpads.dll"},
        {"music package (no archive)", s.music_package, nullptr},
        {"sound package (no archive)", s.sound_fx_package, nullptr},
    };
    for (const Text& t : texts) EXPECT_STREQ(t.actual, t.expected) << t.what;
    // Compares pointers, not texts: the record borrows the state's locale string. Replacing that
    // string in the state without also updating the record would break this.
    EXPECT_EQ(record.video.locale, s.locale);

    // The values are widened to long long so that flags, key codes and sizes fit one table.
    struct Number {
        const char* what;
        long long actual;
        long long expected;
    };
    const Number numbers[] = {
        {"frame time", record.video.frame_time, 16},
        {"reference width", record.video.reference_width, 1280},
        {"reference height", record.video.reference_height, 720},
        {"developer mode", s.developer_mode, 1},
        {"minimum log level", s.min_log_level, 1},
        {"logging", s.logging, 1},
        {"console", s.console_enabled, 1},
        {"console toggle key", s.console_toggle_key, 123},
        {"byte order", s.data_byte_order, 1234},
        {"windowed", record.video.windowed, 0},
        {"renderer bindings", g_renderer_bindings, 1},
    };
    for (const Number& n : numbers) EXPECT_EQ(n.actual, n.expected) << n.what;

    EXPECT_EQ(manifests, (std::vector<std::string>{"res://manifest-gfx.xml", "res://manifest-ui.xml"}));
    EXPECT_EQ(reports.Count(ReportRecorder::kDebug, "Supported resolutions: '1920x1080,1280x720'."), 1);
    EXPECT_TRUE(popups.empty()) << PopupTexts();
}

TEST_F(ConfigurationTest, PicksTheDevicesVariantOrEndsTheProcess) {
    struct Case {
        const char* fixture;
        int screen_class;
        const char* variant;  // null: no variant, the process ends
        const char* title;
    };
    // Class 2 picks the WINDOWS/LARGE node and class 0 the WINDOWS/SMALL one; where there is none,
    // the plain WINDOWS node answers. So prog.xml gives WINDOWS/LARGE for class 2 but WINDOWS for
    // class 0, and prog-windows-only.xml does the reverse, giving WINDOWS for class 2 and
    // WINDOWS/SMALL for class 0.
    const Case cases[] = {
        {"prog.xml", 2, "WINDOWS/LARGE", "Sky Hop Large"},
        {"prog-windows-first.xml", 2, "WINDOWS/LARGE", "Large"},
        {"prog.xml", 0, "WINDOWS", "Sky Hop Windows"},
        {"prog-windows-only.xml", 2, "WINDOWS", "Windows"},
        {"prog-windows-only.xml", 0, "WINDOWS/SMALL", "Small"},
        {"prog-mac-only.xml", 2, nullptr, "Mac Game"},
        {"prog-no-variants.xml", 2, nullptr, "No Variants"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " class " + std::to_string(c.screen_class));
        reports.Clear();
        // The exit codes are compared as a whole list below, so one left from an earlier row would
        // fail the next.
        exit_codes.clear();
        const bool read = Read(ConfigTest::ReadNative(std::string(BRAXO_CORE_CONFIG_FIXTURES) + "/" + c.fixture), "",
                               c.screen_class);
        // Checked for the failing rows too: the game's name is already in the record when the
        // search for a variant gives up.
        EXPECT_STREQ(State().program->title, c.title);
        if (c.variant) {
            EXPECT_TRUE(read);
            EXPECT_STREQ(State().variant_id, c.variant);
            EXPECT_TRUE(exit_codes.empty());
            continue;
        }
        // The exit is only recorded here, so the read carries on after asking for it and has to
        // return false by itself.
        EXPECT_FALSE(read);
        EXPECT_EQ(State().variant_id, nullptr);
        EXPECT_EQ(exit_codes, std::vector<int>{-1});
        // This message is a developer popup, which lands among the report entries and not in the
        // popups list, so it is picked out by its kind.
        std::vector<ReportRecorder::Entry> shown;
        for (const auto& e : reports.Entries())
            if (e.kind == ReportRecorder::kPopup) shown.push_back(e);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].level, 2);
        EXPECT_EQ(shown[0].text,
                  "No build variant found for current platform id 'WINDOWS'.\n\nUse force_variant to use another "
                  "platform for development purposes.");
    }
}

// Forcing MAC on a device whose platform is WINDOWS: the MAC node supplies title, version and
// packages, and the game is put in a window. No fallback to the device's own platform follows when
// the forced id is not found.
TEST_F(ConfigurationTest, ForcedVariantIsTheOnlyOneTriedAndRunsWindowed) {
    PutFixture("prog.xml");
    // The second name is the one the file gets in the res folder, since the configuration looks
    // for developer.xml.
    PutFixture("developer-force-mac.xml", "developer.xml");
    ASSERT_TRUE(BXI_ReadConfiguration());
    EXPECT_STREQ(State().variant_id, "MAC");
    EXPECT_STREQ(State().program->title, "Sky Hop Mac");
    EXPECT_STREQ(State().program->version, "2.0");
    EXPECT_STREQ(State().packages, "data-mac");
    EXPECT_EQ(State().program->video.windowed, 1);
    // The MAC platform's standard formats, looked for as archives that are not there.
    EXPECT_EQ(State().music_package, nullptr);
    EXPECT_EQ(State().sound_fx_package, nullptr);

    // With the archives present they become the sound packages.
    Put(SCHEME_RES, "data-music-OGG_44100.pak", "PAK");
    Put(SCHEME_RES, "data-sfx-OGG_44100.pak", "PAK");
    // Both files are read into strings before Read is entered, so its removal of developer.xml
    // does no harm: it writes the same text back.
    ASSERT_TRUE(Read(ReadNative(Root(SCHEME_RES) + "/prog.xml"), ReadNative(Root(SCHEME_RES) + "/developer.xml")));
    // The package name is the archive's file name without ".pak".
    EXPECT_STREQ(State().music_package, "data-music-OGG_44100");
    EXPECT_STREQ(State().sound_fx_package, "data-sfx-OGG_44100");

    // A forced id that no node has ends the process, even though WINDOWS exists.
    EXPECT_FALSE(Read(ReadNative(Root(SCHEME_RES) + "/prog.xml"), DeveloperXml("force_variant=\"MAC/SMALL\"")));
    // Nothing in this test clears the list, so a single -1 also proves that the two successful
    // reads above asked for no exit.
    EXPECT_EQ(exit_codes, std::vector<int>{-1});
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "current platform id 'MAC/SMALL'"), 1);
}

// Values that give no frame rate are replaced, and each replacement is reported once logging
// runs, naming the key, the value and the frame time used.
TEST_F(ConfigurationTest, FrameTimeFromFpsLimit) {
    // The expected times fit 1000 / (fps_limit + 2), cut to a whole number: 60 gives 1000 / 62 =
    // 16, 58 gives 1000 / 60 = 16, 0 gives 500 and 998 gives 1. Above 998 the result would be cut
    // to 0, and -2 would divide by zero. "nan" does parse as a number, so it gets the message for
    // rates below 0, not the one for "abc". 1e40, too large for a float, is handled like 1e9.
    struct Case {
        const char* value;
        int frame_time;
        const char* warning;  // null: none
    } const cases[] = {
        {"60", 16, nullptr},
        {"58", 16, nullptr},
        {"0", 500, nullptr},
        {"998", 1, nullptr},
        {"abc", 500, "prog.xml: fps_limit 'abc' is not a number; it reads as 0, a frame time of 500 ms."},
        {"-1", 0, "prog.xml: fps_limit '-1' is not a frame rate of 0 or more; frames are not paced (frame time 0 ms)."},
        {"-2", 0, "prog.xml: fps_limit '-2' is not a frame rate"},
        {"-5", 0, "prog.xml: fps_limit '-5' is not a frame rate"},
        {"nan", 0, "prog.xml: fps_limit 'nan' is not a frame rate"},
        {"1e9", 0,
         "prog.xml: fps_limit '1e9' is above 998, a frame time under 1 ms; frames are not paced (frame time 0 ms)."},
        {"1e40", 0, "prog.xml: fps_limit '1e40' is above 998"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(Read(ProgXml(std::string("fps_limit=\"") + c.value + "\"")));
        EXPECT_EQ(State().program->video.frame_time, c.frame_time);
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "fps_limit"), 0);  // not before logging runs
        BXI_ReportConfigurationWarnings();
        // Counting by the key alone comes first, so a second or unexpected warning fails as well.
        // The next line then checks the wording, of which a row may give only the beginning.
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "fps_limit"), c.warning ? 1 : 0);
        if (c.warning) EXPECT_EQ(reports.Count(ReportRecorder::kPrint, c.warning), 1);
        // Needed because the next row expects no fps_limit message at all until it asks for the
        // warnings.
        reports.Clear();
    }
}

// Each row is tried from both files with the same expected result, so the two sources cannot drift
// apart in how they read a switch.
TEST_F(ConfigurationTest, DeveloperSwitchesAndLevels) {
    struct Case {
        const char* developer;
        bool developer_mode, logging, console;
        int level;
    };
    // An absent key and an unknown value differ. With no attributes, logging and console are on
    // and the level is 2, but "True" and "" turn them off, because only texts such as "1", "t" and
    // "true" count as on, and case matters.
    const Case cases[] = {
        {"", false, true, true, 2},
        {"logging_verbose_level=\"WARNING\"", false, true, true, 1},
        {"logging_verbose_level=\"VERBOSE\"", false, true, true, 0},
        {"logging_verbose_level=\"SYSTEM\"", false, true, true, 3},
        {"logging_verbose_level=\"ERROR_OR_INFO\"", false, true, true, 0},
        {"developer_mode=\"1\" logging=\"0\" console=\"false\"", true, false, false, 2},
        {"developer_mode=\"t\" logging=\"true\" console=\"1\"", true, true, true, 2},
        {"developer_mode=\"yes\" logging=\"True\" console=\"\"", false, false, false, 2},
    };
    for (const Case& c : cases) {
        // The same node works from prog.xml and from developer.xml, which wins.
        for (bool in_developer_xml : {false, true}) {
            SCOPED_TRACE(std::string(c.developer) + (in_developer_xml ? " (developer.xml)" : " (prog.xml)"));
            // These values in prog.xml must have no effect once developer.xml has a DEVELOPER
            // node. The first row shows that the node is replaced as a whole and not merged:
            // developer.xml gives no attributes, and the result is developer mode off and level 2,
            // not the 1 and SYSTEM written here.
            const std::string conflicting = "developer_mode=\"1\" logging_verbose_level=\"SYSTEM\"";
            ASSERT_TRUE(in_developer_xml ? Read(ProgXml("", conflicting), DeveloperXml(c.developer))
                                         : Read(ProgXml("", c.developer)));
            EXPECT_EQ(State().developer_mode, c.developer_mode);
            EXPECT_EQ(State().logging, c.logging);
            EXPECT_EQ(State().console_enabled, c.console);
            EXPECT_EQ(State().min_log_level, c.level);
        }
    }
}

TEST_F(ConfigurationTest, WindowedAndForcedResolution) {
    struct Case {
        const char* developer;
        const char* variant;
        int windowed, width, height;
        const char* resolutions;
    };
    // force_windowed takes exactly "1"; unlike the switches above, "true" does not count, nor does
    // "10". A forced resolution implies a window and leaves the list null, as the variant's
    // resolutions are then not read. With neither key the list is "*".
    const Case cases[] = {
        {"", "", 0, 0, 0, "*"},
        {"", "resolutions=\"800x600\"", 0, 0, 0, "800x600"},
        {"force_windowed=\"1\"", "", 1, 0, 0, "*"},
        {"force_windowed=\"true\"", "", 0, 0, 0, "*"},
        {"force_windowed=\"10\"", "", 0, 0, 0, "*"},
        {"force_resolution=\"1280x720\"", "resolutions=\"800x600\"", 1, 1280, 720, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.developer) + " / " + c.variant);
        ASSERT_TRUE(Read(ProgXml("", c.developer, c.variant)));
        const BraxoState& s = State();
        EXPECT_EQ(s.program->video.windowed, c.windowed);
        EXPECT_EQ(s.program->video.width, c.width);
        EXPECT_EQ(s.program->video.height, c.height);
        EXPECT_STREQ(s.resolutions, c.resolutions);
        // No row forces a zero width, so a nonzero one marks the row that forces a size.
        const bool forced = c.width != 0;
        EXPECT_EQ(s.forced_resolution, forced);
        // The forced width also reaches screen_width and the height forced_height; both stay 0
        // when nothing is forced.
        EXPECT_EQ(s.screen_width, c.width);
        EXPECT_EQ(s.forced_height, c.height);
    }
}

// A size no window can have is not taken from either file: a forced one is ignored as a whole
// (the variant's resolutions are read instead), a listed one is left out, and an emptied list
// becomes "*". Each is reported with its file and key once logging runs.
TEST_F(ConfigurationTest, UnusableWindowSizesAreLeftOutAndReported) {
    struct Case {
        const char* developer;  // in developer.xml, or in prog.xml when in_prog
        const char* variant;
        bool in_prog;
        const char* resolutions;
        std::vector<std::string> warnings;
    };
    const std::string largest = "(1x1 to 8192x8192)";
    // Both limits are included: 8192x8192 is accepted, and 8192x1 stays in a list. In the long
    // list three of five entries are dropped, leaving "800x600,8192x1" and three warnings in list
    // order. A list of just "0x0" gives two warnings, one for the entry and one for the list it
    // empties.
    const Case cases[] = {
        {"force_resolution=\"100000x100000\"", "resolutions=\"800x600\"", false, "800x600",
         {"developer.xml: force_resolution '100000x100000' is not a window size " + largest + "; it is ignored."}},
        {"force_resolution=\"0x0\"", "", true, "*",
         {"prog.xml: force_resolution '0x0' is not a window size " + largest + "; it is ignored."}},
        {"force_resolution=\"1024\"", "", false, "*", {"developer.xml: force_resolution '1024' is not"}},
        {"force_resolution=\"8192x8192\"", "", false, nullptr, {}},
        {"", "resolutions=\"100000x100000,800x600,-640x-480,abc,8192x1\"", false, "800x600,8192x1",
         {"prog.xml: variant 'WINDOWS' resolutions entry '100000x100000' is not a window size " + largest +
              "; it is left out.",
          "prog.xml: variant 'WINDOWS' resolutions entry '-640x-480' is not",
          "prog.xml: variant 'WINDOWS' resolutions entry 'abc' is not"}},
        {"", "resolutions=\"0x0\"", false, "*",
         {"prog.xml: variant 'WINDOWS' resolutions entry '0x0' is not",
          "prog.xml: variant 'WINDOWS' resolutions '0x0' holds no window size; '*' (the display's sizes) is used."}},
        {"", "resolutions=\"*,100000x100000\"", false, "*,100000x100000", {}},  // "*": the display's own list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.developer) + " / " + c.variant);
        reports.Clear();
        ASSERT_TRUE(c.in_prog ? Read(ProgXml("", c.developer, c.variant))
                              : Read(ProgXml("", "", c.variant), DeveloperXml(c.developer)));
        const BraxoState& s = State();
        EXPECT_STREQ(s.resolutions, c.resolutions);
        // A null list stands for "the size was forced" here. The only such row forces 8192x8192,
        // so a new forced row of another size also needs the width check below changed.
        const bool forced = c.resolutions == nullptr;
        EXPECT_EQ(s.forced_resolution, forced);
        EXPECT_EQ(s.program->video.windowed, forced ? 1 : 0);
        EXPECT_EQ(s.program->video.width, forced ? 8192 : 0);
        EXPECT_EQ(reports.Count(ReportRecorder::kPrint, "window size"), 0);  // not before logging runs
        BXI_ReportConfigurationWarnings();
        std::vector<std::string> shown;
        // Takes in warnings of any wording, so one that the row does not list makes the counts
        // differ.
        for (const ReportRecorder::Entry& entry : reports.Entries())
            if (entry.kind == ReportRecorder::kPrint && entry.level == BX_LOG_WARNING) shown.push_back(entry.text);
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(shown.size(), c.warnings.size());
        // rfind starting at position 0 can match only at the very beginning, so this is a prefix
        // test and rows may shorten the expected text.
        for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].rfind(c.warnings[i], 0), 0u) << shown[i];
    }
}

TEST_F(ConfigurationTest, FeatureListsFromTheThreeSources) {
    struct Case {
        const char* command_line;
        const char* application;
        const char* developer;
        const char* variant;
        const char* lists[3];
    };
    // List 0 joins APPLICATION's features, then DEVELOPER_MODE if that mode is on, then the
    // DEVELOPER node's: "A" and "B" become "A,DEVELOPER_MODE,B". List 1 is the variant's and list
    // 2 the word after --features, which ends at the next space. A source that gives nothing
    // leaves its list null.
    const Case cases[] = {
        {"", "features=\"A\"", "developer_mode=\"1\"", "", {"A,DEVELOPER_MODE", nullptr, nullptr}},
        {"", "features=\"A\"", "developer_mode=\"1\" features=\"B\"", "", {"A,DEVELOPER_MODE,B", nullptr, nullptr}},
        {"", "", "developer_mode=\"1\"", "", {"DEVELOPER_MODE", nullptr, nullptr}},
        {"", "features=\"A\"", "developer_mode=\"0\" features=\"B\"", "", {"A,B", nullptr, nullptr}},
        {"", "", "features=\"B\"", "features=\"V\"", {"B", "V", nullptr}},
        {"game.exe --features NO_SOUND,FREE_RESOLUTION", "", "", "", {nullptr, nullptr, "NO_SOUND,FREE_RESOLUTION"}},
        {"-w --features X -fullscreen", "", "", "", {nullptr, nullptr, "X"}},
        {"game.exe", "", "", "", {nullptr, nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command_line) + " / " + c.application + " / " + c.developer);
        // Set before Read, which resets the engine state, so the command line has to outlast that
        // reset.
        BXI_SetCommandLine(c.command_line);
        ASSERT_TRUE(Read(ProgXml(c.application, c.developer, c.variant)));
        for (int i = 0; i < 3; ++i) EXPECT_STREQ(State().features[i], c.lists[i]) << "list " << i;
    }
}

TEST_F(ConfigurationTest, NoPopupsFromAnyListSilencesPopups) {
    struct Case {
        const char* command_line;
        const char* application;
        const char* variant;
        bool off;
    };
    // The name is matched as a whole entry, so NO_POPUPS_PLEASE does not count, and ";" separates
    // entries as well as a comma does.
    const Case cases[] = {
        {"", "", "", false},
        {"game --features NO_POPUPS", "", "", true},
        {"", "features=\"X;NO_POPUPS\"", "", true},
        {"", "", "features=\"NO_POPUPS\"", true},
        {"", "features=\"NO_POPUPS_PLEASE\"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command_line) + c.application + c.variant);
        BXI_SetCommandLine(c.command_line);
        // Switched back on by hand, so that a row with popups off cannot decide the result of the
        // next.
        BXI_SetPopupsDisabled(false);
        popups.clear();
        // sound_implementation is added to each row as a probe, since that deprecated key raises
        // one popup during the read. The leading space keeps it apart from the row's own
        // attribute.
        ASSERT_TRUE(Read(ProgXml(c.application, "", c.variant + std::string(" sound_implementation=\"x\""))));
        EXPECT_EQ(State().popups_disabled, c.off);
        // The variant's deprecated key was read after the lists: its popup is shown or not.
        EXPECT_EQ(popups.size(), c.off ? 0u : 1u);
        // Asked after the count above, because a popup that is shown here adds to the same list.
        EXPECT_EQ(BXI_ShowPopup(2, "anything"), c.off ? BX_POPUP_ANSWER_NOT_SHOWN : BX_POPUP_ANSWER_OK);
    }

    // From the command line the switch holds before prog.xml is looked for.
    BXI_SetCommandLine("--features NO_POPUPS");
    // The last row left popups on, so the silence checked below can only come from the new command
    // line. A missing prog.xml otherwise shows a popup, as the next test expects.
    popups.clear();
    std::remove((Root(SCHEME_RES) + "/prog.xml").c_str());
    // The database loaded by the last row would otherwise still stand in for the deleted file.
    BXI_FreeAllDatabases();
    EXPECT_FALSE(BXI_ReadConfiguration());
    EXPECT_TRUE(popups.empty());
}

TEST_F(ConfigurationTest, MissingOrUnreadableProgXml) {
    // Called directly and not through Read, which would write the prog.xml that has to be missing
    // here.
    EXPECT_FALSE(BXI_ReadConfiguration());
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].text, "Cannot find prog.xml. It should be located in res://.");
    EXPECT_EQ(popups[0].caption, "BRAXO - Error");
    EXPECT_EQ(popups[0].buttons, BX_POPUP_BUTTONS_OK_CANCEL);
    EXPECT_EQ(State().min_log_level, 2);  // the defaults stay

    popups.clear();
    // A file that is there but cannot be parsed fails quietly: no popup in the list and no exit,
    // unlike the missing file above and the empty document below.
    EXPECT_FALSE(Read("this is not XML"));
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(exit_codes.empty());

    // A file that loads but holds no arrays has no variant either.
    reports.Clear();
    EXPECT_FALSE(Read("<?xml version=\"1.0\"?>\n<root>\n</root>\n"));
    EXPECT_EQ(exit_codes, std::vector<int>{-1});
    bool no_variant_popup = false;
    for (const auto& e : reports.Entries())
        no_variant_popup |= e.kind == ReportRecorder::kPopup &&
                            e.text.rfind("No build variant found for current platform id 'WINDOWS'.", 0) == 0;
    EXPECT_TRUE(no_variant_popup);
}

TEST_F(ConfigurationTest, DeprecatedKeysAreReportedWithTheirTexts) {
    struct Case {
        const char* developer;
        const char* variant;
        std::vector<std::string> shown;   // through the popup sink
        std::vector<std::string> logged;  // developer popups
    };
    const std::string docs = "\n\nSee BRAXO/docs/audio-formats-per-platform.txt for more info.";
    // The whole format value is compared with the platform's OGG_44100: the same text gets the
    // short "Just remove it" popup, any difference the longer one with steps. Expected texts are
    // complete, so changing a message in the engine means changing it here.
    const Case cases[] = {
        {"", "renderer_implementation=\"gl\"", {},
         {"Deprecated 'renderer_implementation' definition in prog.xml. Remove it."}},
        {"", "sound_implementation=\"x\"", {"Deprecated 'sound_implementation' definition in prog.xml. Remove it."}, {}},
        {"", "input_implementation=\"pads\"", {},
         {"In prog.xml parameter input_implementation is not in use: use input_implementations instead (note the "
          "s)."}},
        {"developer_mode=\"1\" input_implementation=\"pads\"", "input_implementations=\"pads\"", {},
         {"In developer.xml parameter input_implementation is not in use: use input_implementations instead (note "
          "the s)."}},
        {"", "music_format=\"OGG_44100\"",
         {"prog.xml:WINDOWS defines deprecated 'music_format' parameter 'OGG_44100'. Just remove it.\n\nThis "
          "platform always uses music format 'OGG_44100'." + docs},
         {}},
        {"", "music_format=\"@open:MP3_44100\"",
         {"prog.xml:WINDOWS defines deprecated 'music_format' parameter '@open:MP3_44100' but the value differs from "
          "platform standard ('OGG_44100'). To fix the issue:\n1) Remove 'music_format' from prog.xml for this "
          "variant, and\n2) Add data-music-@open:MP3_44100 to addon_packages." + docs},
         {}},
        {"", "sound_fx_format=\"WAV_22050\"",
         {"prog.xml:WINDOWS defines deprecated 'sound_fx_format' parameter 'WAV_22050' but the value differs from "
          "platform standard ('OGG_44100'). To fix the issue:\n1) Remove 'sound_fx_format' from prog.xml for this "
          "variant, and\n2) Add data-sfx-WAV_22050 to addon_packages." + docs},
         {}},
        {"developer_mode=\"1\"", "program_library=\"prog.dll\"",
         {"Deprecated parm 'program_library' in prog.xml. Remove it."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        popups.clear();
        reports.Clear();
        ASSERT_TRUE(Read(ProgXml("", c.developer, c.variant)));
        std::vector<std::string> shown, logged;
        for (const Popup& p : popups) shown.push_back(p.text);
        for (const auto& e : reports.Entries())
            if (e.kind == ReportRecorder::kPopup) logged.push_back(e.text);
        // Comparing both lists in full also catches a message that moved from one channel to the
        // other, came twice or changed its order.
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(logged, c.logged);
    }

    // The deprecated format keys still name the sound packages.
    ASSERT_TRUE(Read(ProgXml("", "", "music_format=\"@open:MP3_44100\" sound_fx_format=\"WAV_22050\"")));
    // The package name drops the "@open:" prefix. Unlike the platform's standard formats in the
    // forced variant test, these names are set although this test puts no archive in place.
    EXPECT_STREQ(State().music_package, "data-music-MP3_44100");
    EXPECT_STREQ(State().sound_fx_package, "data-sfx-WAV_22050");
    EXPECT_STREQ(State().input_implementation, nullptr);
}

TEST_F(ConfigurationTest, VariantsAreValidatedInDeveloperMode) {
    // Written out by hand because ProgXml makes a single variant, and this test needs two with the
    // same id and one with a deprecated id.
    const std::string prog =
        "<?xml version=\"1.0\"?>\n<root><array id=\"PARAMETERS\"><node id=\"DEVELOPER\" developer_mode=\"1\" /></array>"
        "<array id=\"VARIANTS\"><node id=\"WINDOWS\" /><node id=\"METRO\" sound_fx_format=\"OGG_44100\" />"
        "<node id=\"WINDOWS\" music_format=\"OGG_44100\" /></array></root>";
    ASSERT_TRUE(Read(prog));
    int duplicates = 0;
    for (const auto& e : reports.Entries())
        if (e.text == "There are multiple VARIANTS with id 'WINDOWS' in prog.xml. There can be only one.") ++duplicates;
    // The first WINDOWS node is compared with the last and the last with the first. Three equal
    // ids would give six reports.
    EXPECT_EQ(duplicates, 2);  // once per ordered pair
    std::vector<std::string> shown;
    for (const Popup& p : popups) shown.push_back(p.text);
    // The order follows the file: METRO's id, its format key, then the key of the second WINDOWS
    // node. That key brings no popup about its value, as it would on the variant in use, so the
    // first WINDOWS node is the one chosen.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT.");
    EXPECT_EQ(shown[1], "Deprecated parm 'sound_fx_format' in prog.xml. Remove it.");
    EXPECT_EQ(shown[2], "Deprecated parm 'music_format' in prog.xml. Remove it.");

    // Outside developer mode nothing is checked.
    popups.clear();
    reports.Clear();
    std::string quiet = prog;
    // 18 is the length of the text found, developer_mode="1" with its quotes. If that attribute is
    // rewritten in the document above, find fails and replace throws.
    quiet.replace(quiet.find("developer_mode=\"1\""), 18, "developer_mode=\"0\"");
    ASSERT_TRUE(Read(quiet));
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "multiple VARIANTS"), 0);
    EXPECT_TRUE(popups.empty());
}

// Guards the fixed-size texts of the program record: a long value must be cut and still end in a
// zero, and the field after it must stay untouched.
TEST_F(ConfigurationTest, IdentityFieldsAreCutToTheirWidths) {
    struct Case {
        const char* key;
        size_t width;
        char* (*field)(BX_ProgramInterface&);
        char* (*next_field)(BX_ProgramInterface&);  // must stay empty
    };
    // Widths do not count the closing zero. next_field follows the order of the members in
    // BX_ProgramInterface; the last row looks at the first byte of bx, since no text field comes
    // after developer_name.
    const Case cases[] = {
        {"program_id", 31, [](BX_ProgramInterface& r) { return r.id; }, [](BX_ProgramInterface& r) { return r.title; }},
        {"name", 127, [](BX_ProgramInterface& r) { return r.title; }, [](BX_ProgramInterface& r) { return r.version; }},
        {"version", 15, [](BX_ProgramInterface& r) { return r.version; },
         [](BX_ProgramInterface& r) { return r.developer_name; }},
        {"developer", 63, [](BX_ProgramInterface& r) { return r.developer_name; },
         [](BX_ProgramInterface& r) { return reinterpret_cast<char*>(&r.bx); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // 300 characters exceed the widest field, 127, so each row really has to cut.
        ASSERT_TRUE(Read(ProgXml(std::string(c.key) + "=\"" + std::string(300, 'x') + "\"")));
        BX_ProgramInterface& record = *State().program;
        // Reads up to the first zero, so a missing terminator would show up as a text longer than
        // the width.
        EXPECT_EQ(std::string(c.field(record)), std::string(c.width, 'x'));
        EXPECT_EQ(c.next_field(record)[0], '\0');
    }
}

TEST_F(ConfigurationTest, ReferenceSizeLocaleAndManifests) {
    struct Case {
        const char* application;
        const char* variant;
        int width, height;
        const char* locale;
        std::vector<std::string> manifests;
    };
    // A variant's reference size or locale replaces APPLICATION's, but its manifests are added
    // after them, with empty entries skipped. "auto" is resolved through the language hook only in
    // the variant; in APPLICATION it stays as the text "auto". A size without "x", such as "1920",
    // sets the width and leaves the height 0.
    const Case cases[] = {
        {"reference_resolution=\"1920x1080\"", "", 1920, 1080, nullptr, {}},
        {"reference_resolution=\"1920\"", "", 1920, 0, nullptr, {}},
        {"reference_resolution=\"640x480\"", "reference_resolution=\"800x600\"", 800, 600, nullptr, {}},
        {"locale=\"auto\"", "", 0, 0, "auto", {}},
        {"locale=\"fi\"", "locale=\"auto\"", 0, 0, "en", {}},
        {"locale=\"fi\"", "locale=\"de\"", 0, 0, "de", {}},
        {"manifest=\"a.xml,,b.xml\"", "manifest=\"c.xml\"", 0, 0, nullptr, {"res://a.xml", "res://b.xml", "res://c.xml"}},
        {"manifest=\"\"", "", 0, 0, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.application) + " / " + c.variant);
        // The recorder keeps earlier loads, and the row's list is compared in full.
        manifests.clear();
        ASSERT_TRUE(Read(ProgXml(c.application, "", c.variant)));
        EXPECT_EQ(State().program->video.reference_width, c.width);
        EXPECT_EQ(State().program->video.reference_height, c.height);
        EXPECT_STREQ(State().locale, c.locale);
        EXPECT_STREQ(State().program->video.locale, c.locale);
        EXPECT_EQ(manifests, c.manifests);
    }
}

TEST_F(ConfigurationTest, ParametersComeFromTheVariantFirst) {
    PutFixture("prog.xml");
    ASSERT_TRUE(BXI_ReadConfiguration());
    struct Case {
        const char* key;
        const char* value;
    };
    // opengl_version is 3.3 here and 2.1 further down, once the variant no longer matches, so both
    // nodes hold the key and the variant wins. A key found in neither node and a null key both
    // give null.
    const Case cases[] = {
        {"opengl_version", "3.3"}, {"steam_app_id", "480"}, {"program_id", "sky hop"}, {"unknown", nullptr}, {nullptr, nullptr},
    };
    // Text turns the null key into "(null)", because a null char pointer must not be streamed as a
    // text.
    for (const Case& c : cases) EXPECT_STREQ(BXI_GetParameter(c.key), c.value) << Text(c.key);
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "Missing platform variant"), 0);

    // A variant id that prog.xml lacks is reported; APPLICATION still answers.
    BXI_SetStateString(State().variant_id, "PS4");
    EXPECT_STREQ(BXI_GetParameter("opengl_version"), "2.1");
    EXPECT_EQ(reports.Count(ReportRecorder::kPopup, "Missing platform variant 'PS4' in 'res://prog.xml'."), 1);

    // Without VARIANTS nothing is answered.
    BXI_FreeAllDatabases();
    // The databases are freed first, so the lookup below cannot be answered from the file this one
    // replaces.
    PutFixture("prog-no-variants.xml", "prog.xml");
    EXPECT_EQ(BXI_GetParameter("opengl_version"), nullptr);
}

}  // namespace
