// Helpers for the data-layer tests: the reader's blocks as short texts, and the popups that
// were recorded.
#pragma once

#include <string>
#include <vector>

#include "data/xml_reader.h"
#include "support/report_recorder.h"

// "<name k=v .../>" for a tag (the '/' when the closing flag is set), "DATA[text]" and
// "CDATA[text]" for text and CDATA blocks.
std::string DescribeBlock(const XMLBlock& block);

// Every block of an opened reader, in order.
std::vector<std::string> ReadAllBlocks(XMLReader& reader);

// The texts of the popups recorded so far.
std::vector<std::string> PopupTexts(const ReportRecorder& recorder);
