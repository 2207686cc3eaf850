// Writing databases: the XML layout, values that need escaping, names the reader would refuse,
// and saving plain or scrambled through a temporary file, checked by reloading, by xmllint and
// by the python reader of scrambled files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/data_manager.h"
#include "data/scrambled_data.h"
#include "data/xml_reader.h"
#include "data_test_env.h"
#include "xml_test_util.h"

namespace {

// The caller of SerializeXML owns the buffer, hence the delete. The string is built from the
// stored length, not up to a zero byte. A null buffer is recorded as a failure and gives an empty
// text, so that the calling test can go on.
std::string Serialize(DMDatabase& database) {
    BXByteBuffer* buffer = database.SerializeXML();
    EXPECT_NE(buffer, nullptr);
    if (!buffer) return "";
    std::string text(buffer->data, static_cast<size_t>(buffer->length));
    delete buffer;
    return text;
}

// Loads XML text into a new unlisted database.
std::string Reload(const std::string& text, bool null_as_empty = false) {
    XMLReader reader;
    DMDatabase database("FromMem");
    // The EXPECT form is needed because a gtest ASSERT returns without a value and so cannot stand
    // in a function that returns a string.
    EXPECT_TRUE(reader.OpenText(text.data(), static_cast<int>(text.size())));
    EXPECT_TRUE(database.ReadXMLBlocks(&reader));
    return DescribeDatabase(database, null_as_empty);
}

// The attributes follow the order of the pairs. SetValue replaces, so a key given twice keeps its
// first place with the last value, and the key id also sets the node's id.
DMNode* AddNode(DMArray* array, const std::vector<std::pair<const char*, std::string>>& values) {
    DMNode* node = array->AddNode();
    for (const auto& v : values) node->SetValue(v.first, v.second.c_str());
    return node;
}

// xmllint natively; skipped where it cannot be run.
void ExpectWellFormed(const std::string& native_path) {
    int status = RunNativeCommand("xmllint --noout '" + native_path + "'");
    if (status == -1) return;
    EXPECT_EQ(status, 0) << native_path << " is not well-formed XML";
}

class DataManagerSaving : public DataTest {};

// One node per layout rule: five attributes fit on one line, a sixth puts each on its own; a node
// without any is opened and closed; DATA and CDATA become content instead of attributes.
TEST_F(DataManagerSaving, WritesTheDatabaseLayout) {
    DMDatabase database("user://leaderboards-db.xml");
    DMArray* scores = new DMArray("scores", &database);
    database.arrays.Push(scores);
    scores->SetAttribute("ascending", "1");
    AddNode(scores, {{"player", "1_1"}, {"points", "30"}});
    AddNode(scores, {});
    AddNode(scores, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});
    AddNode(scores, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}});
    AddNode(scores, {{"id", "t"}, {"DATA", "some text"}});
    AddNode(scores, {{"CDATA", "x<y"}});
    // An array without nodes is written with an opening and a closing tag. The reader takes a
    // self-closed array as nothing, so the reload below would lose it in that form.
    database.arrays.Push(new DMArray("empty", &database));

    EXPECT_EQ(Serialize(database),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
              "<root>\n"
              "\n"
              "\t<array id=\"scores\" ascending=\"1\">\n"
              "\t\t<node player=\"1_1\" points=\"30\" />\n"
              "\t\t<node ></node>\n"
              "\t\t<node a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" />\n"
              "\t\t<node a=\"1\"\n\t\t b=\"2\"\n\t\t c=\"3\"\n\t\t d=\"4\"\n\t\t e=\"5\"\n\t\t f=\"6\"\n\t\t/>\n"
              "\n"
              "\t\t<node id=\"t\" >some text</node>\n"
              "\t\t<node ><![CDATA[x<y]]></node>\n"
              "\t</array>\n"
              "\n"
              "\t<array id=\"empty\">\n"
              "\t</array>\n"
              "</root>\n");
    EXPECT_TRUE(PopupTexts(recorder_).empty());
    EXPECT_EQ(Reload(Serialize(database)), DescribeDatabase(database));
}

TEST_F(DataManagerSaving, ValuesOfAnyTextSaveWellFormedAndReadBackEqual) {
    DMDatabase* database = BXI_GetDatabase(BX_LEADERBOARDS_DB_PATH);  // missing: listed empty
    // Removes the popup about the missing file, which would otherwise fail the check for no popups
    // at the end.
    recorder_.Clear();
    DMArray* array = new DMArray("odd \"ids\" & <more>", database);
    database->arrays.Push(array);
    // Each value is used as id, as v and doubled as w. The longest has 3004 characters, so its
    // node carries 4 * 3004 = 12016 before escaping, which stays below the 16383 characters the
    // reader keeps of one tag.
    const std::string values[] = {
        "plain",
        "say \"hi\"",
        "a & b &amp; c &quot; d &#60; e",
        "less < greater > both <x/>",
        "back\\slash \\\" \\\\ ends\\",
        "tab\tline\nfeed\rreturn",
        "-->]]><!-- <![CDATA[",
        "",
        std::string(3000, 'w') + "\"&<\\",
    };
    for (const std::string& value : values) AddNode(array, {{"id", value}, {"v", value}, {"w", value + value}});
    // The text must come back as DATA with its '&amp;' still spelled out. Its quotes are followed
    // by a letter and a space, not by '<', so it needs no CDATA.
    AddNode(array, {{"id", "texts"}, {"DATA", "Tom &amp; Jerry say \"hi\" there"}});
    std::string before = DescribeDatabase(*database);

    ASSERT_TRUE(database->SaveToFile(false));
    std::string file = UserFolder() + "/leaderboards-db.xml";
    ExpectWellFormed(file);
    EXPECT_EQ(Reload(ReadBytes(file)), before);
    EXPECT_TRUE(PopupTexts(recorder_).empty()) << testing::PrintToString(PopupTexts(recorder_));
}

// The writer has no line limit; the reader keeps at most 16383 characters of one tag.
TEST_F(DataManagerSaving, WritesValuesLongerThanAnyBuffer) {
    DMDatabase database("x.xml");
    DMArray* array = new DMArray("a", &database);
    database.arrays.Push(array);
    // Each value has 40001 characters, so the five together run to about 200000, far over what the
    // reader keeps. The result is therefore checked by searching the text and by xmllint, not by a
    // reload.
    std::string value = std::string(20000, 'w') + "&" + std::string(20000, 'x');
    AddNode(array, {{"a", value}, {"b", value}, {"c", value}, {"d", value}, {"e", value}});
    std::string text = Serialize(database);
    std::string escaped = std::string(20000, 'w') + "&amp;" + std::string(20000, 'x');
    // The equals sign and quote in front and the quote and space behind pin both ends, so a
    // shortened value would not be counted. The last of the five matches too, because a space
    // precedes the closing '/>'.
    const std::string written = "=\"" + escaped + "\" ";
    size_t found = 0;
    for (size_t at = text.find(written); at != std::string::npos; at = text.find(written, at + 1)) ++found;
    EXPECT_EQ(found, 5u);
    std::string path = folder_.path() + "/long.xml";
    ASSERT_TRUE(WriteBytes(path, text));
    ExpectWellFormed(path);
}

TEST_F(DataManagerSaving, TextThatCannotStandAsItIsGoesIntoCDATA) {
    // The first row reads back as DATA, the others as CDATA. Only the row with ']]>' changes its
    // value: that sequence would end the CDATA block early, so it comes back as ']]&gt;', since
    // entities are not decoded inside CDATA.
    const struct {
        std::string text;
        const char* name;  // the attribute it reads back as
        std::string value;
    } cases[] = {
        {"hello world", "DATA", "hello world"},
        {"a < b", "CDATA", "a < b"},
        {"fish & chips", "CDATA", "fish & chips"},
        {"say \"hi\"", "CDATA", "say \"hi\""},  // the quote would be followed by '<'
        {"   ", "CDATA", "   "},                 // whitespace-only text is dropped by the reader
        {"end ]]> here", "CDATA", "end ]]&gt; here"},
        {std::string(20000, 't'), "CDATA", std::string(20000, 't')},  // longer than a text block may be
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        DMDatabase database("x.xml");
        DMArray* array = new DMArray("a", &database);
        database.arrays.Push(array);
        AddNode(array, {{"DATA", c.text}});
        std::string text = Serialize(database);
        std::string path = folder_.path() + "/text.xml";
        ASSERT_TRUE(WriteBytes(path, text));
        ExpectWellFormed(path);
        EXPECT_EQ(Reload(text), "array a\n  node (null) " + std::string(c.name) + "=" + c.value + "\n");
    }
}

// Three keys are reported, but only '1x' and 'a b' are left out. '_under' is reported and still
// written, and it reads back with its value.
TEST_F(DataManagerSaving, ReportsNamesOutsideTheKeyRulesAndLeavesOutUnreadableOnes) {
    DMDatabase database("x.xml");
    DMArray* array = new DMArray("a", &database);
    database.arrays.Push(array);
    AddNode(array, {{"id", "n"}, {"1x", "dropped"}, {"_under", "kept"}, {"a b", "dropped"}, {"ok", "1"}});
    std::string text = Serialize(database);
    EXPECT_EQ(PopupTexts(recorder_),
              (std::vector<std::string>{
                  "DMDatabase: invalid value key '1x' in node 'n' of array 'a'. Key names need to start with a-z or A-Z.",
                  "DMDatabase: invalid value key '_under' in node 'n' of array 'a'. Key names need to start with a-z or "
                  "A-Z.",
                  "DMDatabase: invalid value key 'a b' in node 'n' of array 'a'. Key names need to start with a-z or "
                  "A-Z."}));
    EXPECT_EQ(Reload(text), "array a\n  node n id=n _under=kept ok=1\n");
}

TEST_F(DataManagerSaving, SavesACSVDatabaseWithoutIdsOrValues) {
    PutRes("table.csv", "name;score;level\nbob;7;\nann");
    DMDatabase* database = BXI_GetDatabase("res://table.csv");
    ASSERT_TRUE(database->SaveToFile(false));
    std::string file = UserFolder() + "/leaderboards-db.xml";
    ExpectWellFormed(file);
    // Absent values come back empty.
    EXPECT_EQ(Reload(ReadBytes(file), true), DescribeDatabase(*database, true));
    // Ids and values differ here: an absent id comes back null, while an absent value comes back
    // as an empty string.
    EXPECT_EQ(Reload(ReadBytes(file)), "array (null)\n  node (null) name=bob score=7 level=\n  node (null) name=ann score= level=\n");
}

TEST_F(DataManagerSaving, SavesScrambledAndReadsItBack) {
    PutFixture("leaderboards-db.xml");
    DMDatabase* source = BXI_GetDatabase("res://leaderboards-db.xml");
    ASSERT_TRUE(source->SaveToFile(true));
    std::string file = UserFolder() + "/leaderboards-db.xml";
    std::string bytes = ReadBytes(file);
    // Checked on the raw bytes, because a file saved plain by mistake would load just as well
    // below.
    ASSERT_TRUE(BXI_IsScrambledData(bytes.data(), static_cast<int>(bytes.size())));

    DMDatabase* saved = BXI_GetDatabase(BX_LEADERBOARDS_DB_PATH);
    EXPECT_EQ(DescribeDatabase(*saved), DescribeDatabase(*source));

    // The independent reader gets exactly the plain text.
    std::string tool = std::string(BRAXO_DATA_TESTS) + "/scrambled_tool.py";
    int status = RunNativeCommand("python3 '" + tool + "' descramble '" + file + "' '" + folder_.path() + "/plain.xml'");
    if (status != -1) {
        ASSERT_EQ(status, 0);
        EXPECT_EQ(ReadBytes(folder_.path() + "/plain.xml"), Serialize(*source));
    }
}

// The iteration order of a folder is unspecified; the callers compare only with a single name, so
// no sorting is needed.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(DataManagerSaving, ReplacesTheOldFileOnlyWhenTheNewOneIsComplete) {
    DMDatabase database("scores.xml");
    DMArray* array = new DMArray("a", &database);
    database.arrays.Push(array);
    AddNode(array, {{"points", "1"}});
    std::string file = UserFolder() + "/leaderboards-db.xml";

    ASSERT_TRUE(WriteBytes(file, "old"));
    ASSERT_TRUE(database.SaveToFile(false));
    EXPECT_EQ(ReadBytes(file), Serialize(database));
    EXPECT_EQ(FolderEntries(UserFolder()), std::vector<std::string>{"leaderboards-db.xml"}) << "no temporary file left";

    // A folder in the file's place cannot be replaced: the save fails, says so and leaves no
    // trace.
    std::filesystem::remove(file);
    // The subfolder makes the folder non-empty, and its survival shows that the failed save did
    // not clear the place first.
    std::filesystem::create_directories(file + "/keep");
    recorder_.Clear();
    EXPECT_FALSE(database.SaveToFile(false));
    EXPECT_TRUE(std::filesystem::is_directory(file + "/keep"));
    // The one entry is the folder itself. A temporary file left behind by the failed save would
    // add a second name.
    EXPECT_EQ(FolderEntries(UserFolder()), std::vector<std::string>{"leaderboards-db.xml"});
    EXPECT_EQ(PopupTexts(recorder_),
              std::vector<std::string>{"Unable to open file 'user://leaderboards-db.xml' for writing."});
    recorder_.Clear();

    // Without a folder to write into, nothing can be opened.
    BXFileSystemState& state = BXI_FileSystemState();
    state.roots[SCHEME_USER].Set((folder_.path() + "/no-such-folder").c_str());
    EXPECT_FALSE(database.SaveToFile(false));
    EXPECT_EQ(PopupTexts(recorder_),
              std::vector<std::string>{"Unable to open file 'user://leaderboards-db.xml' for writing."});
}

}  // namespace
