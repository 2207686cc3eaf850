// Loading the program library: the version check with its messages and outcomes for each
// variant built from variants/prog_variant.cpp (beside this test executable), the merge of
// the records, and a library built only against the public header reaching the engine
// through the root table. The sample game's library, which starts threads, is run by
// tests/core/concurrency.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/api/root_services.h"
#include "program_test_env.h"

namespace {

#ifdef _WIN32
constexpr const char* kLibrarySuffix = ".dll";
#else
constexpr const char* kLibrarySuffix = ".so";
#endif

// 15.23.1 is the version the library reports and 15.24.1 is the host's own, so this text has to
// follow BX_API_VERSION when that changes.
const char* const kIncompatible =
    "Program library uses incompatible BRAXO interface (15.23.1 instead of 15.24.1). This program cannot run.\n\n"
    "Use <app>/tools/update-local-braxo-version.bat to update sources and then rebuild your binaries.";
const char* const kNotCreated =
    "Program library file bad: Program couldn't be created. Please download and install the application again.";
const char* const kNoInterface =
    "Program library file bad: Interface not found. Please download and install the application again.";
const char* const kMissing = "Could not locate Program library file. Please download and install the application again.";

// A library beside the test executable, by its name without the suffix.
std::string LibraryPath(const std::string& stem) {
    // Cuts the file name off the program library's path and keeps the separator before it, so the
    // stem can be appended directly. This relies on the path ending in BX_PROGRAM_LIBRARY_FILE.
    std::string path = BXI_GetProgramLibraryPath().text;
    path.resize(path.size() - std::string(BX_PROGRAM_LIBRARY_FILE).size());
    return path + stem + kLibrarySuffix;
}

TEST_F(ProgramLibrary, VersionCheckAndExportsDecideTheOutcome) {
    using Lines = std::vector<std::string>;
    const Lines accepted = {"Loading program implementation...", "Validating program implementation...",
                            "Program implementation validation OK."};
    const Lines refused = {"Loading program implementation...", "Validating program implementation..."};
    // When a library has both exports, BX_GetProgramInterface wins; BX_GetInterface is used when
    // it is the only one. The failures differ in what follows: an incompatible version asks for
    // exit code 0 and puts the standby program in place, a missing file asks for exit code 1, and
    // a refusal, a null record or a missing export shows a popup without any exit request.
    const struct {
        const char* library;
        bool loaded;
        const char* made_by;  // the accepted record's id
        Lines popups;
        std::vector<int> exit_codes;
        Lines log;
        bool standby;
    } cases[] = {
        {"prog_both_exports", true, "get-program-interface", {}, {}, accepted, false},
        {"prog_only_get_interface", true, "get-interface", {}, {}, accepted, false},
        {"prog_15_24_7", true, "get-program-interface", {}, {}, accepted, false},
        {"prog_15_23_1", false, nullptr, {std::string("BRAXO - Error: ") + kIncompatible}, {0},
         {"Loading program implementation...", "Validating program implementation...", "Unloading ProgImp Library.",
          kIncompatible},
         true},
        {"prog_refuses", false, nullptr, {std::string("BRAXO - Error: ") + kNotCreated}, {}, refused, false},
        {"prog_null_interface", false, nullptr, {std::string("BRAXO - Error: ") + kNotCreated}, {}, refused, false},
        {"prog_no_export", false, nullptr, {std::string("BRAXO - Error: ") + kNoInterface}, {}, refused, false},
        {"prog_not_there", false, nullptr, {std::string("BRAXO: ") + kMissing}, {1},
         {"Loading program implementation..."}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        // Each case gets a fresh environment. The test framework also calls SetUp before the loop
        // and TearDown after it, so both run twice in a row at the ends and must bear that.
        SetUp();
        // Whatever SetUp reported must not enter the exact comparisons of popups, exit codes and
        // printed lines below.
        reports.Clear();
        State().developer_mode = true;
        EXPECT_EQ(BXI_LoadProgramLibraryFrom(LibraryPath(c.library).c_str()), c.loaded);
        EXPECT_EQ(PopupTexts(), c.popups);
        EXPECT_EQ(ExitCodes(), c.exit_codes);
        EXPECT_EQ(PrintedLines(), c.log);
        EXPECT_EQ(BXI_IsStandbyProgramInUse(), c.standby);

        BX_ProgramInterface* record = BXI_GetProgramRecord();
        if (c.loaded) {
            ASSERT_NE(record, nullptr);
            EXPECT_STREQ(record->id, c.made_by);
            // The library's Fill sets none of the table, the command line, the frame time or the
            // developer flag, so these values show what the host wrote into the record.
            EXPECT_EQ(record->bx, BXI_GetInterface());
            EXPECT_STREQ(record->video.command_line, "--features NO_SOUND");
            EXPECT_EQ(record->video.frame_time, 8);
            EXPECT_EQ(record->video.developer_mode, 1);
        } else if (c.standby) {
            // The standby record is complete enough to run: its init succeeds and its event
            // callback answers 0, where the test library's callback would answer 1000 for the same
            // event.
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->api_version, BX_API_VERSION);
            EXPECT_STREQ(record->id, "");
            EXPECT_EQ(record->video.windowed, 1);
            EXPECT_EQ(record->video.developer_mode, 0);
            EXPECT_TRUE(record->init());
            EXPECT_EQ(record->event(BX_Event{}), 0);
        } else {
            EXPECT_EQ(record, nullptr);
        }
        TearDown();
    }
}

TEST_F(ProgramLibrary, HostAsksWithAZeroedRecordAndItsVersion) {
    ASSERT_TRUE(BXI_LoadProgramLibraryFrom(LibraryPath("prog_both_exports").c_str()));
    const BX_ProgramInterface* record = BXI_GetProgramRecord();
    // The library writes "zeroed" only if every byte of the record was 0 before it filled it in.
    EXPECT_STREQ(record->title, "zeroed");
    // The version argument in hex, one byte for each part: 15 is f, 24 is 18 and 1 is 01, which
    // gives f1801 for 15.24.1.
    EXPECT_STREQ(record->version, "f1801");
    EXPECT_EQ(record->video.developer_mode, 0);
}

TEST_F(ProgramLibrary, RecordsMergeKeepingTheProgramsOwnFields) {
    // The current size survives only if both sides are set. With 800 by 0 the program's own 1280
    // by 720 replaces the pair, so a width is not combined with a height from the other source.
    const struct {
        int current_width, current_height;  // the current video parameters before the merge
        int expected_width, expected_height;
    } cases[] = {{0, 0, 1280, 720}, {800, 0, 1280, 720}, {800, 600, 800, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current_width);
        SetUp();
        State().developer_mode = true;
        ASSERT_TRUE(BXI_LoadProgramLibraryFrom(LibraryPath("prog_both_exports").c_str()));
        BX_ProgramInterface* program = BXI_GetProgramRecord();

        // What the configuration put into the host's own record; it has no table.
        BX_ProgramInterface& host = State().host_program;
        snprintf(host.id, sizeof host.id, "%s", "configured");
        snprintf(host.title, sizeof host.title, "%s", "Configured Game");
        host.video.frame_time = 16;
        host.video.windowed = 1;
        // This flag and the version below are set to values that differ from the program's, so the
        // checks after the merge can tell that neither was copied over.
        host.video.developer_mode = 0;
        host.api_version = 0x10203;
        State().video.width = c.current_width;
        State().video.height = c.current_height;

        BXI_MergeProgramRecord();
        // The merge goes into the loaded program's record, which then becomes the current one; the
        // host's record is only the source.
        EXPECT_EQ(State().program, program);
        EXPECT_EQ(program->bx, BXI_GetInterface());
        EXPECT_STREQ(program->id, "configured");
        EXPECT_STREQ(program->title, "Configured Game");
        EXPECT_EQ(program->video.frame_time, 16);
        EXPECT_EQ(program->video.windowed, 1);
        EXPECT_EQ(program->video.developer_mode, 1);  // as validation set it
        EXPECT_EQ(program->api_version, BX_API_VERSION);
        EXPECT_STREQ(program->video.command_line, "--features NO_SOUND");
        // The library's callback answers 1000 plus the event type, and the type is 0 in an empty
        // event.
        EXPECT_EQ(program->event(BX_Event{}), 1000);  // the program's own callback
        EXPECT_EQ(State().video.width, c.expected_width);
        EXPECT_EQ(State().video.height, c.expected_height);

        // The record's callbacks lie inside the library, so nothing may call through the program
        // pointer after this. The state falls back to the host's record.
        BXI_UnloadProgImpLibrary();
        EXPECT_EQ(BXI_GetProgramRecord(), nullptr);
        EXPECT_EQ(State().program, &State().host_program);
        TearDown();
    }
}

// The probe library includes nothing but the public header: its init reaches BX_Print through
// root slot 1 and the threading sub-table through root slot 41.
TEST_F(ProgramLibrary, PublicHeaderProgramReachesTheEngineThroughTheTable) {
    ASSERT_TRUE(BXI_LoadProgramLibraryFrom(LibraryPath("prog_only_get_interface").c_str()));
    BXI_MergeProgramRecord();
    // Removes the loader's own lines, so the probe's line must be the only one printed.
    reports.Clear();
    // The library's init looks up the table in the record it handed out itself and returns true
    // only if BX_Print reports a positive result, so success also shows that the loader filled in
    // that very record.
    ASSERT_TRUE(BXI_GetProgramRecord()->init());
    ASSERT_EQ(PrintedLines(), std::vector<std::string>{"probe: init on engine thread 1"});
    for (const auto& entry : reports.Entries()) {
        if (entry.kind == ReportRecorder::kPrint) EXPECT_EQ(entry.level, 3);
    }
}

}  // namespace
