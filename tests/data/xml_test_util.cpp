/*
 * Turns blocks and recorded popups into plain strings that tests can compare as whole lists,
 * reading blocks until the reader returns null.
 */
#include "xml_test_util.h"

std::string DescribeBlock(const XMLBlock& block) {
    // A null name marks text or CDATA: names[0] then holds the kind and values[0] the content.
    if (!block.name) return std::string(block.names[0]) + "[" + block.values[0] + "]";
    std::string out = "<" + std::string(block.name);
    for (int i = 0; i < block.count; ++i) out += " " + std::string(block.names[i]) + "=" + block.values[i];
    return out + (block.closing ? "/>" : ">");
}

std::vector<std::string> ReadAllBlocks(XMLReader& reader) {
    std::vector<std::string> blocks;
    while (XMLBlock* block = reader.ReadNextBlock()) blocks.push_back(DescribeBlock(*block));
    return blocks;
}

std::vector<std::string> PopupTexts(const ReportRecorder& recorder) {
    std::vector<std::string> texts;
    for (const auto& entry : recorder.Entries())
        if (entry.kind == ReportRecorder::kPopup) texts.push_back(entry.text);
    return texts;
}
