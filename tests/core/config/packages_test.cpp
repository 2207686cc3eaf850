#include <string>
#include <vector>

#include "core/config/array_ids.h"
#include "core/config/features.h"
#include "core/config/packages.h"
#include "data/data_manager.h"
#include "support/engine_files_env.h"
#include "filesystem/search_paths.h"

namespace {

class PackagesTest : public EngineFilesTest {
protected:
    // Copies the paths by index into owned strings, so comparing two results checks the order as
    // well as the content.
    static std::vector<std::string> SearchPaths() {
        std::vector<std::string> paths;
        for (int i = 0; i < BX_FileSystem_GetNumSearchPaths(); ++i) paths.emplace_back(BX_FileSystem_GetSearchPath(i));
        return paths;
    }
    static void ClearSearchPaths() { BXI_FileSystemState().search_paths.Clear(); }
    // Changes only the program's video fields and opens no window, so any size can be tried, 0
    // included.
    static void SetDisplay(int width, int height) {
        State().program->video.width = width;
        State().program->video.height = height;
    }
    // Counts popups alone; debug lines, such as the choice of a gfx package, have to be counted
    // through reports.
    int Warnings(const std::string& fragment) const { return reports.Count(ReportRecorder::kPopup, fragment); }
};

using Paths = std::vector<std::string>;

TEST_F(PackagesTest, ConditionalEntries) {
    struct Case {
        int width, height;
        const char* features;
        const char* list;
        Paths added;
        int res_warnings;
    };
    const Case cases[] = {
        {1920, 1080, "", "@res>=1280x*:hd", {"res://hd/"}, 0},
        {1024, 768, "", "@res>=1280x*:hd", {}, 0},
        {1024, 768, "", "@res<=1024x768:sd", {"res://sd/"}, 0},
        {1280, 720, "", "@res<=1024x768:sd", {}, 0},
        {1920, 1080, "", "@res==*x1080:fhd", {"res://fhd/"}, 0},
        {2560, 1080, "", "@res==*x1080:fhd", {"res://fhd/"}, 0},
        {1920, 1200, "", "@res==*x1080:fhd", {}, 0},
        {1920, 1080, "", "@res=1920x1080:eq,@res1920x1080:bare,@res==1920x1200:no", {"res://bare/", "res://eq/"}, 0},
        {1920, 1080, "", "@res==1920:wide", {}, 0},  // a missing height is 0
        {1920, 0, "", "@res==1920:wide", {"res://wide/"}, 0},
        {1920, 1080, "", "@resolution=1080x1920:tall", {"res://tall/"}, 0},
        {1080, 1920, "", "@resolution=1080x1920:tall", {"res://tall/"}, 0},
        {1920, 1080, "", "@resolution1920x1080:rot", {"res://rot/"}, 0},
        {1280, 720, "", "@resolution=1080x1920:tall", {}, 0},
        // Before the display is chosen the size is 0x0: "olution=..." is no size for the res test.
        {0, 0, "", "@resolution=1080x1920:tall", {}, 0},
        {0, 0, "", "@res<=1024x768:sd", {"res://sd/"}, 0},
        {1920, 1080, "STEAM", "@feature=STEAM:steam_assets", {"res://steam_assets/"}, 0},
        {1920, 1080, "STEAMWORKS", "@feature=STEAM:steam_assets", {}, 0},
        {0, 0, "", "@open:extra", {"res://extra/"}, 0},
        {0, 0, "", "@openly:extra", {"res://extra/"}, 0},
        {0, 0, "", "@unknown:x1,@nocolon,a,@open:z,,bb", {"res://bb/"}, 0},
        {1920, 1080, "", "@res>1280x720:x2", {"res://x2/"}, 1},
        {1280, 720, "", "@res>1280x720:x3", {"res://x3/"}, 1},
        {1024, 600, "", "@res<1280x720:yy", {"res://yy/"}, 1},
        {1920, 1080, "", "@res<1280x720:yy", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " at " + std::to_string(c.width) + "x" + std::to_string(c.height));
        ClearSearchPaths();
        reports.Clear();
        SetDisplay(c.width, c.height);
        BXI_SetStateString(State().features[0], c.features);
        // With true each entry goes to the front, which is why the row listing eq before bare
        // expects bare first.
        BXI_AddPackages(c.list, true);
        EXPECT_EQ(SearchPaths(), c.added);
        EXPECT_EQ(Warnings("prog.xml: res comparison needs to be ==, >=, or <=."), c.res_warnings);
    }
    // The recorder was last cleared before the final row, so this counts that row's popup alone.
    // The text quotes the condition without its '@' and package name.
    EXPECT_EQ(Warnings("'res<1280x720' is not supported."), 1);
}

TEST_F(PackagesTest, OrderLimitsAndPakNames) {
    BXI_AddPackages("p1,p2", true);
    EXPECT_EQ(SearchPaths(), (Paths{"res://p2/", "res://p1/"}));
    // With false entries go to the end: p3 lands behind p1, then p1 is taken from its old place
    // and put behind p3.
    BXI_AddPackages("p3,p1", false);
    EXPECT_EQ(SearchPaths(), (Paths{"res://p2/", "res://p3/", "res://p1/"}));  // an existing entry moves

    ClearSearchPaths();
    std::string list;
    // Builds 33 entries, one more than the 32 that get added, so pk33 is the one left out.
    for (int i = 1; i <= 33; ++i) list += (i > 1 ? "," : "") + std::string("pk") + std::to_string(i);
    BXI_AddPackages(list.c_str(), false);
    Paths paths = SearchPaths();
    ASSERT_EQ(paths.size(), 32u);
    EXPECT_EQ(paths.back(), "res://pk32/");

    // An entry too long for its buffer ends the reading.
    ClearSearchPaths();
    // a3 would be accepted by itself, so its absence shows that reading stopped at the 600-letter
    // entry instead of skipping it.
    BXI_AddPackages(("a1," + std::string(600, 'q') + ",a3").c_str(), false);
    EXPECT_EQ(SearchPaths(), (Paths{"res://a1/"}));

    ClearSearchPaths();
    // The extension is stripped as often as it occurs, so fx.pak.pak becomes fx, while the popup
    // quotes the name as it was written.
    BXI_AddPackages("ui.pak,@open:fx.pak.pak", false);
    EXPECT_EQ(SearchPaths(), (Paths{"res://ui/", "res://fx/"}));
    EXPECT_EQ(Warnings("Adding search path with .pak extension! Remove it from 'ui.pak'"), 1);
    EXPECT_EQ(Warnings("Adding search path with .pak extension! Remove it from 'fx.pak.pak'"), 1);

    // A null list and an empty one both leave the two paths from above in place.
    BXI_AddPackages(nullptr, true);
    BXI_AddPackages("", true);
    EXPECT_EQ(SearchPaths().size(), 2u);
}

TEST_F(PackagesTest, GfxPackageNearestToTheDisplayHeight) {
    struct Case {
        const char* list;
        int reference_height, height;
        const char* chosen;  // null: none
    };
    // The number at the end of a name is compared with the display height: at 1300, 1440 is 140
    // away and 1080 is 220 away, so gfx_1440 wins. hd-1-2_900 counts as 900. At 720 the reference
    // height already fits exactly, so nothing is chosen, not even gfx-720.
    const Case cases[] = {
        {"gfx-720,gfx-1080,gfx_1440", 720, 1080, "gfx-1080"},
        {"gfx-720,gfx-1080,gfx_1440", 720, 720, nullptr},
        {"gfx-720,gfx-1080,gfx_1440", 720, 1300, "gfx_1440"},
        {"gfx-720,gfx-1080,gfx_1440", 720, 0, nullptr},
        {"gfx-0,gfx-x,1080,gfx-1080", 720, 1000, "1080"},  // a tie keeps the first
        {"hd-1-2_900,gfx-1080", 720, 950, "hd-1-2_900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " at " + std::to_string(c.height));
        ClearSearchPaths();
        reports.Clear();
        // An earlier choice is taken away first.
        BX_FileSystem_AddSearchPath("res://gfx-1080", true);
        // An unrelated path has to survive the call, and the chosen package has to land in front
        // of it.
        BX_FileSystem_AddSearchPath("res://data", false);
        BXI_SetStateString(State().gfx_packages, c.list);
        State().program->video.reference_height = c.reference_height;
        State().program->video.height = c.height;
        BXI_AddGfxPackage();
        Paths expected = c.chosen ? Paths{std::string("res://") + c.chosen + "/", "res://data/"} : Paths{"res://data/"};
        EXPECT_EQ(SearchPaths(), expected);
        EXPECT_EQ(reports.Count(ReportRecorder::kDebug, "Selecting most fitting gfx package"), c.chosen ? 1 : 0);
        // chosen may be null, and appending a null character pointer to a std::string is
        // undefined.
        if (c.chosen) {
            EXPECT_EQ(reports.Count(ReportRecorder::kDebug,
                                    std::string("Selecting most fitting gfx package '") + c.chosen + "'"),
                      1);
        }
    }
}

TEST_F(PackagesTest, RemovingAListsPaths) {
    for (const char* path : {"res://p1", "res://p2", "res://p3", "res://p4", "res://other"})
        BX_FileSystem_AddSearchPath(path, false);
    reports.Clear();
    // Conditions are not tested on removal: p2 goes although its entry asks for 9999x9999. @bad
    // has no colon and is passed over, so p3 still goes. The empty entry after p3 ends the
    // reading, which is why p4 stays, unlike in BXI_AddPackages, where bb after an empty entry is
    // still added.
    BXI_RemovePackageSearchPaths("p1,@res>=9999x9999:p2,@bad,p3,,p4");
    EXPECT_EQ(SearchPaths(), (Paths{"res://p4/", "res://other/"}));
    EXPECT_EQ(Warnings("was not found"), 0);  // only paths that exist are removed
    BXI_RemovePackageSearchPaths("p1,p4");
    EXPECT_EQ(SearchPaths(), (Paths{"res://other/"}));
}

TEST_F(PackagesTest, FeaturesAreWholeWordsOfTheThreeLists) {
    BXI_SetStateString(State().features[0], "NO_SOUND,AUTOSCALE");
    BXI_SetStateString(State().features[2], "X");
    // A match needs a separator or the end of the list on both sides of the asked text. SOUND
    // follows an underscore and AUTO runs on into SCALE, so both fail, while "NO_SOUND,AUTOSCALE"
    // spans the whole first list and passes.
    const std::pair<const char*, bool> cases[] = {
        {"NO_SOUND", true}, {"AUTOSCALE", true}, {"X", true}, {"SOUND", false},
        {"AUTO", false},    {"", false},         {nullptr, false}, {"NO_SOUND,AUTOSCALE", true},
    };
    for (const auto& c : cases) EXPECT_EQ(BXI_HasFeature(c.first), c.second) << (c.first ? c.first : "(null)");
    // Semicolons and blanks separate words just as commas do; B has one of each beside it.
    BXI_SetStateString(State().features[1], "A;B C");
    EXPECT_TRUE(BXI_HasFeature("B"));
    EXPECT_TRUE(BXI_HasFeature("C"));
}

TEST_F(PackagesTest, DuplicateIdsInAnArray) {
    DMArray array("ITEMS", nullptr);
    // The id 'a' at positions 0, 2 and 4 forms three pairs, and the check reports each pair, not
    // each id, hence three equal popups.
    const char* ids[] = {"a", "b", "a", nullptr, "a"};
    for (const char* id : ids) {
        DMNode* node = array.AddNode();
        node->SetId(id);
    }
    array.nodes[1]->AddAttribute("size", "1");
    array.nodes[1]->AddAttribute("size", "2");
    // Neither this array nor its node has a name, so the message has to print 'null' for the
    // missing id.
    DMArray unnamed(nullptr, nullptr);
    DMNode* loose = unnamed.AddNode();
    loose->AddAttribute("x", "1");
    loose->AddAttribute("x", "2");

    BXI_ValidateArrayIds(&array);
    BXI_ValidateArrayIds(&unnamed);
    BXI_ValidateArrayIds(nullptr);
    std::vector<std::string> texts;
    for (const auto& e : reports.Entries())
        if (e.kind == ReportRecorder::kPopup) texts.push_back(e.text);
    // The order counts too: the id pairs of an array come before the repeated parameters of its
    // nodes.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Array 'ITEMS' contains two nodes with id 'a'.",
                         "Array 'ITEMS' contains two nodes with id 'a'.",
                         "Array 'ITEMS' contains two nodes with id 'a'.",
                         "Node 'b' contains duplicate parameters with id 'size'.",
                         "Node 'null' contains duplicate parameters with id 'x'.",
                     }));
}

}  // namespace
