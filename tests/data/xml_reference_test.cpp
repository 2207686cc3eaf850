// The reader against expat (through python) on documents of the subset both read alike:
// tags, attributes, text and CDATA come out as the same blocks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/xml_reader.h"
#include "fixture_files.h"
#include "support/report_recorder.h"
#include "xml_test_util.h"

namespace {

// A line feed at the end of the text adds no empty entry: "a\nb\n" gives two lines. Empty lines in
// between are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A line feed becomes a backslash and an 'n', and the search resumes two characters on, past the
// replacement. This puts a block with line breaks on a single line, as in the script's output.
std::string EscapeLineFeeds(std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.replace(at, 1, "\\n");
    return text;
}

TEST(XMLReaderReference, YieldsTheBlocksExpatReports) {
    // A failed import skips the test, since there is then nothing to compare with.
    if (RunNativeCommand("python3 -c 'import xml.parsers.expat'") != 0)
        GTEST_SKIP() << "python3 with expat cannot be run from this build";
    TempFolder folder;
    std::string script = std::string(BRAXO_DATA_TESTS) + "/xml_events.py";
    for (const char* name : {"subset.xml", "prog.xml", "developer.xml", "leaderboards-db.xml"}) {
        SCOPED_TRACE(name);
        std::string out = folder.path() + "/events.txt";
        ASSERT_EQ(RunNativeCommand("python3 '" + script + "' '" + FixtureFolder() + "/" + name + "' '" + out + "'"), 0);
        std::vector<std::string> expected = Lines(ReadBytes(out));
        // An empty list could match a reader that delivers nothing, so it is ruled out before the
        // comparison.
        ASSERT_FALSE(expected.empty());

        ReportRecorder recorder;
        std::string document = ReadFixture(name);
        XMLReader reader;
        ASSERT_TRUE(reader.OpenText(document.data(), static_cast<int>(document.size())));
        std::vector<std::string> blocks;
        // Only the reader's side is escaped here; the expected lines are taken as the script wrote
        // them.
        for (const std::string& block : ReadAllBlocks(reader)) blocks.push_back(EscapeLineFeeds(block));
        EXPECT_EQ(blocks, expected);
        EXPECT_TRUE(PopupTexts(recorder).empty());
    }
}

}  // namespace
