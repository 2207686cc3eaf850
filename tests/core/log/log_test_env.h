// The log tests' fixture: the engine files environment with the log as the engine's print sink
// and a program id of "game".
#pragma once

#include <string>
#include <vector>

#include "support/engine_files_env.h"
#include "core/log/log.h"

class LogTest : public EngineFilesTest {
protected:
    void SetUp() override;

    // Sets the settings that the start reads, then starts the log.
    void Start(int min_level = 0, bool developer_mode = false, bool logging = true, bool console = true);
    // The native file behind a logs:// or res:// path.
    std::string NativePath(const std::string& virtual_path) const;
    // The lines of this run's log file.
    std::vector<std::string> FileLines() const;
    // The file's lines after the banner, each without its "NNNN: [hh:mm.ss] " prefix.
    std::vector<std::string> FileBodies() const;

    static BXConsole& Console() { return BXI_GetConsole(); }
    static std::vector<std::string> StoredTexts();
};
