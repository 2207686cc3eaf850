/*
 * Brings up the log for a test and reads back what it kept. SetUp fixes the program id and
 * installs the report handlers, and Start writes the settings into the engine state before
 * BXI_StartLogging reads them. Results come from the console's store, or from the log file, found
 * through its native path and split into lines.
 */
#include "log_test_env.h"

#include <cstring>
#include <regex>

#include "filesystem/schemes.h"

void LogTest::SetUp() {
    EngineFilesTest::SetUp();
    std::strcpy(State().host_program.id, "game");
    BXI_InstallLogReportHandlers();
}

void LogTest::Start(int min_level, bool developer_mode, bool logging, bool console) {
    State().min_log_level = min_level;
    State().developer_mode = developer_mode;
    State().logging = logging;
    State().console_enabled = console;
    ASSERT_TRUE(BXI_StartLogging());
}

std::string LogTest::NativePath(const std::string& virtual_path) const {
    // The path must hold "://", so FileLines needs a run that has opened a file. A scheme other
    // than res is taken as logs.
    const size_t separator = virtual_path.find("://");
    const std::string scheme = virtual_path.substr(0, separator);
    const int index = scheme == "res" ? SCHEME_RES : SCHEME_LOGS;
    return Root(index) + "/" + virtual_path.substr(separator + 3);
}

std::vector<std::string> LogTest::FileLines() const { return SplitLines(ReadNative(NativePath(Console().path))); }

std::vector<std::string> LogTest::FileBodies() const {
    static const std::regex prefix(R"(^\d{4}: \[\d{2}:\d{2}\.\d{2}\] )");
    std::vector<std::string> bodies;
    const std::vector<std::string> lines = FileLines();
    // The banner fills the first two lines, so the bodies start at index 2.
    for (size_t i = 2; i < lines.size(); ++i) bodies.push_back(std::regex_replace(lines[i], prefix, ""));
    return bodies;
}

std::vector<std::string> LogTest::StoredTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < Console().store.Count(); ++i) texts.emplace_back(Console().store[i].text);
    return texts;
}
