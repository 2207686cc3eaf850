// The XML reader on documents held in memory: its subset of XML, its error reports, and that
// it stays inside its buffers on damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/xml_reader.h"
#include "support/report_recorder.h"
#include "xml_test_util.h"

namespace {

const std::string kDecl = "<?xml version=\"1.0\"?>";
const std::string kDeclarationMissing =
    "XML document needs to start with line like <?xml versions=... ?>. File 'FromMem' doesn't.";

// Builds the full text of a parse error, so that the cases compare whole messages. The shown
// character and its hex code are separate arguments because they need not agree: some reports show
// a space with code 0, others a space with code 20. The context is the rest of the document from
// where the reader stopped.
std::string ParseError(const std::string& what, int line, char shown, const char* hex, const std::string& context) {
    return "Parsing error (" + what + ") around line " + std::to_string(line) + " in XML 'FromMem'. Unexpected character '" +
           std::string(1, shown) + "' (" + hex + ") at:\n'" + context + "'";
}

// Attributes("a", 2) gives <a a0="0" a1="1"/>. Name and value both carry the index, so a test can
// tell which attributes were kept.
std::string Attributes(const char* tag, int count) {
    std::string out = "<" + std::string(tag);
    for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return out + "/>";
}

// The same tag as DescribeBlock renders it.
std::string Rendered(const char* tag, int count) {
    std::string out = "<" + std::string(tag);
    for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=" + std::to_string(i);
    return out + "/>";
}

// The tags are left open on purpose: Nested(3) is <n><n><n>, and the depth only grows. A document
// that ends with open elements is no error in itself, as the case at the limit shows.
std::string Nested(int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "<n>";
    return out;
}

// One document and what the reader must make of it. The blocks are those delivered before the end
// or the first error, and the popups are compared as a complete list, so an extra report fails the
// case too.
struct Case {
    const char* name;
    std::string document;
    bool opens;
    std::vector<std::string> blocks;
    std::vector<std::string> popups;
};

TEST(XMLReader, ReadsItsSubsetAndReportsEachError) {
    // A token keeps 16383 characters. The two texts sit on either side of that limit: 16383 come
    // through as one DATA block, and 16384 end the document with a buffer overrun.
    const std::string overrun(16384, 'x');
    const std::string longest_text(16383, 'x');
    const std::string case1 = "Reading next block (case #1)";
    // An end tag and a self-closing tag both set the closing flag, so </n> and <n/> are rendered
    // alike. References are decoded in one pass: &amp;quot; becomes &quot; and not a quote. An
    // unfinished comment, CDATA section or quoted value is reported, whereas an unfinished tag or
    // text after the last tag is dropped without a popup. In error cases the blocks before the
    // error are still delivered.
    const Case cases[] = {
        {"byte-order mark and blank lines", "\xEF\xBB\xBF\n\n  " + kDecl + "\n<root/>", true, {"<root/>"}, {}},
        {"no declaration", "<root>", false, {}, {kDeclarationMissing}},
        {"document of one '<'", "<", false, {}, {kDeclarationMissing}},
        {"spaces and '<'", "  <", false, {}, {kDeclarationMissing}},
        {"empty document", "", false, {}, {kDeclarationMissing}},
        {"whitespace only", " \r\n\t", false, {}, {kDeclarationMissing}},
        {"first character not '<'", "x" + kDecl, false, {},
         {"First non-whitespace char in XML document needs to be '<'. First char in 'FromMem' is #120 'x'."}},
        {"declaration without 'xml'", "<root ?><a/>", true, {"<a/>"}, {}},
        {"spaced attributes", kDecl + "<node a = \"1\"   b=\"2\" />", true, {"<node a=1 b=2/>"}, {}},
        {"tabs and line feeds in a tag", kDecl + "<node\ta=\"1\"\r\n\tb=\"2\"\n>", true, {"<node a=1 b=2>"}, {}},
        {"backslash escapes", kDecl + "<a v=\"x\\\"y\\\\z\\tw\\n\\r\"/>", true, {"<a v=x\"y\\z\tw\n\r/>"}, {}},
        {"unknown escape dropped with its character", kDecl + "<a v=\"a\\qb\"/>", true, {"<a v=ab/>"}, {}},
        {"entities", kDecl + "<a v=\"&quot;&amp;&lt;\"/>", true, {"<a v=\"&&lt;/>"}, {}},
        {"references decoded once each", kDecl + "<a v=\"&amp;quot;&#60;&amp;#60;&amp;amp;\"/>", true,
         {"<a v=&quot;<&#60;&amp;/>"}, {}},
        {"'>' and '<' inside a value", kDecl + "<a v=\"1 > 0 < 2\"/>", true, {"<a v=1 > 0 < 2/>"}, {}},
        {"whitespace text and kept spacing", kDecl + "\n<root>\n  <node>  hi </node>\n</root>\n", true,
         {"<root>", "<node>", "DATA[  hi ]", "<node/>", "<root/>"}, {}},
        {"quotes in text", kDecl + "<p>say \"hi\" now</p>", true, {"<p>", "DATA[say \"hi\" now]", "<p/>"}, {}},
        {"text after the last tag", kDecl + "<a/>tail", true, {"<a/>"}, {}},
        {"cdata", kDecl + "<n><![CDATA[a<b>c]]></n>", true, {"<n>", "CDATA[a<b>c]", "<n/>"}, {}},
        {"cdata without its end", kDecl + "<n><![CDATA[a<b>c</n>", true, {"<n>"},
         {ParseError("'![CDATA[' does not end with ']]>' pattern.", 1, ' ', "20", "![CDATA[a<b>c</n>")}},
        {"comments between and inside tags", kDecl + "<!-- c --><a <!-- x --> b=\"1\"/><!---><b/>", true,
         {"<a b=1/>", "<b/>"}, {}},
        {"comment inside a comment", kDecl + "<!-- a <!-- b -->", true, {},
         {ParseError("New comment block start within a comment block.", 1, '<', "3c", "<!-- b -->")}},
        {"comment without its end", kDecl + "<a/><!-- x", true, {"<a/>"},
         {ParseError("Comment block not ended properly.", 1, ' ', "20", "x")}},
        {"quote in text", kDecl + "<p>He said \"hi\"</p>", true, {"<p>"},
         {ParseError("Unexpected character after value definition.", 1, '<', "3c", "\"</p>")}},
        {"quoted value without its end", kDecl + "<a v=\"abc", true, {},
         {ParseError("'\"' is not closed before the end of the document.", 1, '"', "22", "\"abc")}},
        {"tag without its end", kDecl + "<a/><b", true, {"<a/>"}, {}},
        {"attribute name starting with a digit", kDecl + "<a 1b=\"x\"/>", true, {},
         {ParseError(case1, 1, ' ', "0", ">")}},
        {"attribute name with a bad character", kDecl + "<a b!=\"x\"/>", true, {}, {ParseError(case1, 1, ' ', "0", ">")}},
        {"value without quotes", kDecl + "<a v=1/>", true, {},
         {ParseError("Expecting \" character to start value definition (all values must be defined name=\"value\" "
                     "with quotes).",
                     1, '1', "31", ">"),
          ParseError("Reading next block (case #2)", 1, ' ', "0", ">")}},
        {"attribute without '='", kDecl + "<a v \"1\"/>", true, {}, {ParseError(case1, 1, ' ', "0", ">")}},
        {"'>' in text", kDecl + "<a>x>y</a>", true, {"<a>"}, {ParseError("not expecting '>'", 1, '>', "3e", ">y</a>")}},
        {"'<' after '<'", kDecl + "<<a>", true, {}, {ParseError("not expecting another '<'", 1, '<', "3c", "<a>")}},
        {"'>' after '<'", kDecl + "<>", true, {}, {ParseError("not expecting '<' yet", 1, '>', "3e", ">")}},
        {"error line counts line feeds", kDecl + "\n<a>\n>", true, {"<a>"},
         {ParseError("not expecting '>'", 3, '>', "3e", ">")}},
        {"longest text", kDecl + "<a>" + longest_text + "</a>", true, {"<a>", "DATA[" + longest_text + "]", "<a/>"}, {}},
        {"text one character too long", kDecl + "<a>" + overrun + "</a>", true, {"<a>"},
         {ParseError("buffer overrun", 1, ' ', "20", "x</a>")}},
        {"512 attributes", kDecl + Attributes("a", 512), true, {Rendered("a", 512)},
         {"Too many blocks (512 limit) in object 'a' in xml 'FromMem'."}},
        {"nesting at the limit", kDecl + Nested(256), true, std::vector<std::string>(256, "<n>"), {}},
        {"nesting past the limit", kDecl + Nested(257), true, std::vector<std::string>(256, "<n>"),
         {ParseError("elements nested deeper than 256 levels", 1, '<', "3c", ">")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder has to exist before the document is opened, since refusals are already
        // reported by OpenText. A new reader and recorder for each case keep state from leaking
        // between them.
        ReportRecorder recorder;
        XMLReader reader;
        // The length is passed explicitly, so the empty document is a real case of length 0. The
        // string belongs to the table and outlives the reader.
        ASSERT_EQ(reader.OpenText(c.document.data(), static_cast<int>(c.document.size())), c.opens);
        std::vector<std::string> blocks;
        if (c.opens) blocks = ReadAllBlocks(reader);
        // Asks once more after the end, after an error, or after a refused open. The answer must
        // stay null, so that a caller looping on the result cannot start again in the middle of a
        // document.
        EXPECT_EQ(reader.ReadNextBlock(), nullptr) << "a block after the end or after an error";
        EXPECT_EQ(blocks, c.blocks);
        std::vector<std::string> popups = PopupTexts(recorder);
        EXPECT_EQ(popups, c.popups);
        // A parse error ends the reading, so it is looked for in the last popup. The warning about
        // too many attributes does not begin this way and is not counted as an error. For a
        // document read to its end without one, nothing is asserted about the loaded flag.
        bool parse_error = !popups.empty() && popups.back().rfind("Parsing error", 0) == 0;
        if (parse_error || !c.opens) {
            EXPECT_FALSE(reader.loaded);
        }
    }
}

TEST(XMLReader, KeepsAtMost512AttributesAndWarnsOnce) {
    // The counts surround the limit of 512. With 511 everything is kept in silence; with 512
    // everything is still kept, but the warning already appears; with 513 and 600 the last one
    // kept is a511 and the rest are dropped. The warning comes once however many are dropped.
    for (int count : {511, 512, 513, 600}) {
        SCOPED_TRACE(count);
        ReportRecorder recorder;
        XMLReader reader;
        std::string doc = kDecl + Attributes("a", count) + "<next/>";
        ASSERT_TRUE(reader.OpenText(doc.data(), static_cast<int>(doc.size())));
        XMLBlock* block = reader.ReadNextBlock();
        ASSERT_NE(block, nullptr);
        int kept = count < BX_XML_MAX_ATTRIBUTES ? count : BX_XML_MAX_ATTRIBUTES;
        ASSERT_EQ(block->count, kept);
        EXPECT_TRUE(block->closing);
        EXPECT_STREQ(block->names[kept - 1], ("a" + std::to_string(kept - 1)).c_str());
        EXPECT_STREQ(block->values[kept - 1], std::to_string(kept - 1).c_str());
        EXPECT_EQ(recorder.Count(ReportRecorder::kPopup, "Too many blocks (512 limit)"), count >= 512 ? 1 : 0);
        // The dropped attributes must still be consumed up to the end of their tag. Otherwise
        // their remains would be read as the next block instead of <next/>.
        block = reader.ReadNextBlock();
        ASSERT_NE(block, nullptr) << "the document goes on after a long tag";
        EXPECT_EQ(DescribeBlock(*block), "<next/>");
    }
}

TEST(XMLReader, CutsATagPastTheTokenBuffer) {
    ReportRecorder recorder;
    XMLReader reader;
    // The tag is longer than a token may be, so the closing quote and the "/>" fall into the part
    // that is cut. The value still comes out, with 16377 characters, and reading resumes after the
    // real end of the tag. Unlike text that is too long, this raises no popup.
    std::string doc = kDecl + "<a v=\"" + std::string(20000, 'y') + "\"/><b/>";
    ASSERT_TRUE(reader.OpenText(doc.data(), static_cast<int>(doc.size())));
    XMLBlock* block = reader.ReadNextBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->count, 1);
    // "<a v=\"" takes 6 of the 16383 characters a token keeps.
    EXPECT_EQ(std::string(block->values[0]), std::string(16383 - 6, 'y'));
    block = reader.ReadNextBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(DescribeBlock(*block), "<b/>");
    EXPECT_TRUE(PopupTexts(recorder).empty());
}

TEST(XMLReader, KeepsTheDeclaredEncoding) {
    const struct {
        const char* declaration;
        // Spaces around the '=' and at both ends of the value are dropped, so " UTF-8 " gives
        // UTF-8. An empty value counts as no encoding at all.
        const char* encoding;  // null: none
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", "iso-8859-1"},
        {"<?xml version=\"1.0\" encoding = \" UTF-8 \" ?>", "UTF-8"},
        {"<?xml version=\"1.0\"?>", nullptr},
        {"<?xml version=\"1.0\" encoding=\"\"?>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        ReportRecorder recorder;
        XMLReader reader;
        std::string doc = std::string(c.declaration) + "<a/>";
        // The encoding is checked right after opening: it comes from the declaration, and no block
        // has to be read first.
        ASSERT_TRUE(reader.OpenText(doc.data(), static_cast<int>(doc.size())));
        if (c.encoding) {
            EXPECT_STREQ(reader.encoding, c.encoding);
        } else {
            EXPECT_EQ(reader.encoding, nullptr);
        }
    }
}

TEST(XMLReader, ReadsABlockAfterOpeningAgain) {
    ReportRecorder recorder;
    XMLReader reader;
    std::string bad = kDecl + "<a>>";
    std::string good = kDecl + "<b x=\"1\"/>";
    ASSERT_TRUE(reader.OpenText(bad.data(), static_cast<int>(bad.size())));
    // The blocks are thrown away; the loop only drives the reader into the error at the second
    // '>'. Opening again must then clear that error and whatever was left of the first document.
    ReadAllBlocks(reader);
    ASSERT_FALSE(reader.loaded);
    ASSERT_TRUE(reader.OpenText(good.data(), static_cast<int>(good.size())));
    EXPECT_EQ(ReadAllBlocks(reader), std::vector<std::string>{"<b x=1/>"});
}

}  // namespace
