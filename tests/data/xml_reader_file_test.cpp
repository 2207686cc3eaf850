// The XML reader on files of the virtual file system, plain and scrambled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/scrambled_data.h"
#include "data/xml_reader.h"
#include "data_test_env.h"
#include "xml_test_util.h"

namespace {

class XMLReaderFiles : public DataTest {};

TEST_F(XMLReaderFiles, NamesTheFileInItsReports) {
    // The lone '>' is on the third line, after the declaration and <a>, so the report counts lines
    // from 1 and carries the path given to OpenFile. Its context runs to the end of the document,
    // which is why the final line feed is part of it.
    PutRes("x.xml", "<?xml version=\"1.0\"?>\n<a>\n>\n");
    XMLReader reader;
    ASSERT_TRUE(reader.OpenFile("res://x.xml"));
    EXPECT_EQ(ReadAllBlocks(reader), std::vector<std::string>{"<a>"});
    EXPECT_EQ(PopupTexts(recorder_),
              std::vector<std::string>{"Parsing error (not expecting '>') around line 3 in XML 'res://x.xml'. "
                                       "Unexpected character '>' (3e) at:\n'>\n'"});
}

TEST_F(XMLReaderFiles, OpensPlainAndScrambledFilesAndRefusesBrokenOnes) {
    std::string plain = ReadFixture("leaderboards-db.xml");
    std::string scrambled = ReadFixture("leaderboards-db-scrambled.dat");
    std::string appended = scrambled + "x";
    std::string changed = scrambled;
    // One flipped bit at byte 40 damages the content and leaves the header whole, since the header
    // takes 14 bytes of magic and 8 more, 22 in all.
    changed[40] ^= 1;
    // The explicit length 14 keeps the NUL in the string. With the 7 characters after it that is
    // one byte short of a full header.
    std::string short_magic = std::string("YMDBJO_EYPOVD\0", 14) + "<?xml?>";  // 21 bytes: plain text
    PutRes("plain.xml", plain);
    PutRes("scrambled.xml", scrambled);
    PutRes("appended.xml", appended);
    PutRes("changed.xml", changed);
    PutRes("short.xml", short_magic);
    // The header alone: length 0, checksum 0.
    PutRes("empty-scrambled.xml", std::string("YMDBJO_EYPOVD\0", 14) + std::string(8, '\0'));

    // Damaged scrambled files fail as quietly as a missing one, while content that gets as far as
    // the XML checks raises a popup. The bare header counts as an empty document, hence the report
    // about the declaration.
    const struct {
        const char* path;
        bool opens;
        const char* first_block;  // null: none expected
        const char* popup;        // null: none expected
    } cases[] = {
        {"res://plain.xml", true, "<root>", nullptr},
        {"res://scrambled.xml", true, "<root>", nullptr},
        {"res://appended.xml", false, nullptr, nullptr},
        {"res://changed.xml", false, nullptr, nullptr},
        {"res://short.xml", false, nullptr,
         "First non-whitespace char in XML document needs to be '<'. First char in 'res://short.xml' is #89 'Y'."},
        {"res://empty-scrambled.xml", false, nullptr,
         "XML document needs to start with line like <?xml versions=... ?>. File 'res://empty-scrambled.xml' "
         "doesn't."},
        {"res://missing.xml", false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        recorder_.Clear();
        XMLReader reader;
        ASSERT_EQ(reader.OpenFile(c.path), c.opens);
        // The path is kept even when opening fails.
        EXPECT_STREQ(reader.source_name, c.path);
        if (c.first_block) {
            XMLBlock* block = reader.ReadNextBlock();
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(DescribeBlock(*block), c.first_block);
            EXPECT_STREQ(reader.encoding, "iso-8859-1");
        }
        std::vector<std::string> expected;
        if (c.popup) expected.push_back(c.popup);
        EXPECT_EQ(PopupTexts(recorder_), expected);
    }
    XMLReader reader;
    EXPECT_FALSE(reader.OpenFile(nullptr));
    EXPECT_FALSE(reader.OpenFile(""));
}

}  // namespace
