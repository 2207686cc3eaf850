// Loading databases: the shared list, loading by extension, the root/array/node structure and
// its error texts, and CSV tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_manager.h"
#include "data/xml_reader.h"
#include "data_test_env.h"
#include "xml_test_util.h"

namespace {

class DataManagerLoading : public DataTest {};

// The same path is requested twice, unloaded, then requested again. Equal pointers show that one
// database is shared, and the open counter shows when the file is really read.
TEST_F(DataManagerLoading, ListsEachPathOnceAndReadsTheFileOnce) {
    PutFixture("prog.xml");
    DMDatabase* first = BXI_GetDatabase("res://prog.xml");
    DMDatabase* second = BXI_GetDatabase("res://prog.xml");
    EXPECT_EQ(first, second);
    // Counted after two requests, so 1 means the second was answered from the list without opening
    // the file.
    EXPECT_EQ(system_->OpensOf("/prog.xml"), 1);
    EXPECT_STREQ(first->name, "res://prog.xml");

    DMArray* parameters = first->FindArray("PARAMETERS");
    ASSERT_NE(parameters, nullptr);
    EXPECT_STREQ(parameters->GetNodeValue("APPLICATION", "name"), "Sky Hop");
    EXPECT_STREQ(parameters->GetNodeValue("APPLICATION", "manifest"), "manifest-gfx.xml");
    EXPECT_STREQ(parameters->GetNodeValue("DEVELOPER", "console"), "1");
    DMArray* variants = first->FindArray("VARIANTS");
    ASSERT_NE(variants, nullptr);
    ASSERT_EQ(variants->nodes.Count(), 2);
    EXPECT_STREQ(variants->GetNodeValue("WINDOWS/TABLET", "resolutions"), "1280x800,1920x1200");

    // From here on first, second and the arrays found through them are not used, because unloading
    // drops the database they point to. The reloaded one must be reached through third, and
    // loading it raises the count from 1 to 2.
    BXI_UnloadDatabase("res://prog.xml");
    DMDatabase* third = BXI_GetDatabase("res://prog.xml");
    EXPECT_EQ(system_->OpensOf("/prog.xml"), 2) << "unloading forgets the database";
    EXPECT_NE(third->FindArray("VARIANTS"), nullptr);
    EXPECT_TRUE(PopupTexts(recorder_).empty());
}

// A failed load still leaves an entry in the list, so the second request finds it and tries
// nothing again. The caller gets an empty database instead of null.
TEST_F(DataManagerLoading, AMissingFileStaysListedEmptyAndIsReportedOnce) {
    DMDatabase* first = BXI_GetDatabase("res://missing.xml");
    DMDatabase* second = BXI_GetDatabase("res://missing.xml");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->arrays.Count(), 0);
    EXPECT_EQ(PopupTexts(recorder_), std::vector<std::string>{"XML database file 'res://missing.xml' not found!"});
}

// An extension in upper or mixed case works like the lower-case one, and .dat goes to the XML
// loader, which descrambles the content first. An unknown extension is reported, while the two
// shortest paths, 'a.x' and the empty one, give an empty database without a popup.
TEST_F(DataManagerLoading, ChoosesTheLoaderByExtension) {
    PutFixture("developer.xml");
    PutRes("upper.XML", ReadFixture("developer.xml"));
    PutRes("table.Csv", ReadFixture("table.csv"));
    PutRes("scores.dat", ReadFixture("leaderboards-db-scrambled.dat"));
    // The file does exist, so the popup expected for it can only come from its extension.
    PutRes("a.json", "{}");
    const struct {
        const char* path;
        int arrays;
        std::vector<std::string> popups;
    } cases[] = {
        {"res://developer.xml", 1, {}},
        {"res://upper.XML", 1, {}},
        {"res://table.Csv", 1, {}},
        {"res://scores.dat", 2, {}},
        {"res://a.json", 0, {"Unknown database file type 'res://a.json'. Supported formats are: .csv .xml"}},
        {"a.x", 0, {}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Drops the popups of the previous row, so each row is compared with its own reports
        // alone.
        recorder_.Clear();
        DMDatabase* database = BXI_GetDatabase(c.path);
        ASSERT_NE(database, nullptr);
        EXPECT_EQ(database->arrays.Count(), c.arrays);
        EXPECT_EQ(PopupTexts(recorder_), c.popups);
    }
    EXPECT_STREQ(BXI_GetDatabase("res://developer.xml")->FindArray("PARAMETERS")->GetNodeValue("DEVELOPER",
                                                                                                "force_resolution"),
                 "1280x720");
    // The extension is judged before the file is touched, so an unknown type costs no open.
    EXPECT_EQ(system_->OpensOf("/a.json"), 0);
}

// DescribeDatabase leaves out the path, so databases with different names can be compared as text.
// The literal then pins the content, so that two equally wrong loads would not pass.
TEST_F(DataManagerLoading, ReadsScrambledAndPlainFilesAlike) {
    PutFixture("leaderboards-db.xml");
    PutRes("leaderboards-db.dat", ReadFixture("leaderboards-db-scrambled.dat"));
    std::string plain = DescribeDatabase(*BXI_GetDatabase("res://leaderboards-db.xml"));
    EXPECT_EQ(DescribeDatabase(*BXI_GetDatabase("res://leaderboards-db.dat")), plain);
    EXPECT_EQ(plain,
              "array HIGHSCORES\n"
              "  node (null) player=2024-03-01 18:42 points=12450 data=1 0 255 17\n"
              "  node (null) player=2024-03-02 09:05 points=9800\n"
              "  node (null) player=2024-03-05 21:30 points=15020 data=3 3 3\n"
              "array FASTEST_LAP ascending=1\n"
              "  node (null) player=2024-03-01 18:50 points=61234\n");

    // A scrambled file that fails its checks is not read at all, not even as text.
    std::string damaged = ReadFixture("leaderboards-db-scrambled.dat");
    // Offset 30 is 8 bytes into the payload behind the 22-byte header. The first payload byte, at
    // 22, would not do, because the checksum gives it weight 0.
    damaged[30] ^= 0x40;
    // A new name is needed, since leaderboards-db.dat is already listed and would be answered from
    // the list.
    PutRes("damaged.dat", damaged);
    recorder_.Clear();
    EXPECT_EQ(BXI_GetDatabase("res://damaged.dat")->arrays.Count(), 0);
    EXPECT_EQ(PopupTexts(recorder_), std::vector<std::string>{"XML database file 'res://damaged.dat' not found!"});
}

// Builds a database from a document through the reader, as the shader tool chain does.
struct Loaded {
    // False when opening the text or reading its blocks failed; the && in LoadText skips the
    // second step after a failure of the first.
    bool ok;
    std::string tree;
    std::vector<std::string> popups;
};

Loaded LoadText(const std::string& body) {
    ReportRecorder recorder;
    std::string document = "<?xml version=\"1.0\"?>" + body;
    XMLReader reader;
    DMDatabase database("FromMem");
    bool ok = reader.OpenText(document.data(), static_cast<int>(document.size())) && database.ReadXMLBlocks(&reader);
    return {ok, DescribeDatabase(database), PopupTexts(recorder)};
}

// The first rows show two rules for duplicates: a repeated array attribute replaces the earlier
// one, so k=1 k=2 leaves k=2, while a repeated node attribute is kept, so v=a v=b stays. For the
// node's id the last one wins: id=x id=2 makes node 2, with both attributes still listed.
TEST(DataManagerStructure, BuildsArraysAndNodesOrReportsTheBrokenStructure) {
    // Prefix of the structure errors; the two parsing errors in the last row come from the reader
    // and lack it.
    const std::string dm = "DataManager: ";
    const struct {
        const char* name;
        std::string body;
        bool ok;
        std::string tree;  // after the load: empty after every failure past the root
        // Compared in order: in the last row the reader's two errors come before the manager's
        // own.
        std::vector<std::string> popups;
    } cases[] = {
        {"duplicate array attributes", "<root><array id=\"a\" k=\"1\" k=\"2\"><node id=\"n\" v=\"x\"/></array></root>",
         true, "array a k=2\n  node n id=n v=x\n", {}},
        {"open and closed nodes, duplicates kept",
         "<root><array id=\"a\">\n<node id=\"1\" v=\"a\" v=\"b\"></node>\n<node v=\"c\" id=\"x\" id=\"2\"/>\n</array></root>",
         true, "array a\n  node 1 id=1 v=a v=b\n  node 2 v=c id=x id=2\n", {}},
        {"self-closed array holds nothing", "<root><array id=\"a\"/><array id=\"b\"><node/></array></root>", true,
         "array b\n  node (null)\n", {}},
        {"text and CDATA", "<root><array id=\"a\"><node id=\"t\">hi there</node><node id=\"c\"><![CDATA[x<y>&z]]></node></array></root>",
         true, "array a\n  node t id=t DATA=hi there\n  node c id=c CDATA=x<y>&z\n", {}},
        {"no root", "<data/>", false, "",
         {dm + "XML database needs to be contained within 'root' block (not expecting 'data'). 'FromMem' is invalid."}},
        {"no block at all", "", false, "",
         {dm + "XML database needs to be contained within 'root' block (not expecting 'null'). 'FromMem' is invalid."}},
        {"node directly inside root", "<root><node/></root>", false, "",
         {dm + "root/array/node structure violated. 'node' is not 'array'. 'FromMem' is invalid."}},
        {"text inside root", "<root>text</root>", false, "",
         {dm + "root/array/node structure violated. 'null' is not 'array'. 'FromMem' is invalid."}},
        {"array inside array", "<root><array id=\"a\"><array id=\"b\"></array></array></root>", false, "",
         {dm + "File 'FromMem' has enclosing arrays which is not supported. Not loaded."}},
        {"other element inside array", "<root><array id=\"a\"><item/></array></root>", false, "",
         {dm + "in 'FromMem' is expecting to find two types of elements inside root: 'array' and 'node'. 'item' is "
               "not one of them."}},
        {"open node not closed", "<root><array id=\"a\"><node id=\"n\"></array></root>", false, "",
         {dm + "error parsing file 'FromMem' after node #1 with id 'n'. Basic root/array/node structure violated."}},
        {"document ends after a node", "<root><array id=\"a\"><node id=\"n\"/>", false, "",
         {dm + "error parsing file 'FromMem' after node #1 with id 'n'."}},
        {"no end of root", "<root><array id=\"a\"><node id=\"n\" v=\"1\"/></array>", false, "",
         {dm + "XML database needs to end with root block closing. 'FromMem' is invalid."}},
        {"blocks after root", "<root></root><x/>", false, "",
         {dm + "No blocks can exist after </root>. 'FromMem' is invalid."}},
        {"syntax error inside a node", "<root><array id=\"a\"><node id=\"n\" v=1/></array></root>", false, "",
         {"Parsing error (Expecting \" character to start value definition (all values must be defined "
          "name=\"value\" with quotes).) around line 1 in XML 'FromMem'. Unexpected character '1' (31) at:\n'></array></root>'",
          "Parsing error (Reading next block (case #2)) around line 1 in XML 'FromMem'. Unexpected character ' ' (0) "
          "at:\n'>'",
          dm + "File 'FromMem' ends unexpectedly. Not loaded."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = LoadText(c.body);
        EXPECT_EQ(loaded.ok, c.ok);
        EXPECT_EQ(loaded.tree, c.tree);
        EXPECT_EQ(loaded.popups, c.popups);
    }
}

// The first line gives the column names, each later line a node. Neither the array nor its nodes
// have ids, hence the (null) after them. A column without a value is still listed, as (null).
TEST_F(DataManagerLoading, ReadsCSVTables) {
    // The header ends with a carriage return and line feed, the first row with a line feed alone;
    // neither leaves a trace in 'score' or '7'.
    PutRes("example.csv", "name;score\r\nbob;7\nann;9");
    PutRes("two-digits.csv", "name;score\r\nbob;7\nann;99");
    PutFixture("table.csv");
    PutRes("no-columns.csv", "abc");
    PutRes("header-only.csv", "a;b;c\n");
    const struct {
        const char* path;
        std::string tree;
        // Null when no load is expected to be announced at all, as for the missing file.
        const char* count_line;  // through the debug channel
        std::vector<std::string> popups;
    } cases[] = {
        // A last field of one character cut off by the end of the file has no value.
        {"res://example.csv", "array (null)\n  node (null) name=bob score=7\n  node (null) name=ann score=(null)\n",
         "1 CSV Arrays loaded with total 2 nodes.", {}},
        {"res://two-digits.csv", "array (null)\n  node (null) name=bob score=7\n  node (null) name=ann score=99\n",
         "1 CSV Arrays loaded with total 2 nodes.", {}},
        {"res://table.csv",
         "array (null)\n  node (null) name=bob score=7 level=2\n  node (null) name=ann score=99 level=5\n"
         "  node (null) name=cho score=12 level=(null)\n",
         "1 CSV Arrays loaded with total 3 nodes.", {}},
        // No ';' and no line feed: no columns, so the load ends at once.
        {"res://no-columns.csv", "array (null)\n", "1 CSV Arrays loaded with total 0 nodes.", {}},
        {"res://header-only.csv", "array (null)\n", "1 CSV Arrays loaded with total 0 nodes.", {}},
        {"res://none.csv", "", nullptr, {"CSV Array File 'res://none.csv' not found!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        recorder_.Clear();
        DMDatabase* database = BXI_GetDatabase(c.path);
        EXPECT_EQ(DescribeDatabase(*database), c.tree);
        // The loose text is counted first, so a null count_line demands that no announcement was
        // made and a given one demands exactly one. The full text with its numbers is checked
        // after that.
        EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, "CSV Arrays loaded"), c.count_line ? 1 : 0);
        if (c.count_line) {
            EXPECT_EQ(recorder_.Count(ReportRecorder::kDebug, c.count_line), 1);
        }
        EXPECT_EQ(PopupTexts(recorder_), c.popups);
    }
}

// 600 characters of name are cut to 511 and 5000 of value to 4095. The short second column shows
// that the rest of an overlong field is skipped: b still holds x.
TEST_F(DataManagerLoading, KeepsColumnNamesAndValuesWithinTheirLimits) {
    std::string long_name(600, 'n');
    std::string long_value(5000, 'v');
    PutRes("long.csv", long_name + ";b\n" + long_value + ";x\n");
    DMDatabase* database = BXI_GetDatabase("res://long.csv");
    ASSERT_EQ(database->arrays.Count(), 1);
    DMNode* node = database->arrays[0]->GetNode(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(std::string(node->GetAttributeName(0)), std::string(511, 'n'));
    EXPECT_EQ(std::string(node->attributes[0].value), std::string(4095, 'v'));
    EXPECT_STREQ(node->GetValue("b"), "x");
}

}  // namespace
