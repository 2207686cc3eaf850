// The program-library tests' fixture: the root-table environment with the interface tables
// filled and a command line, and the loaded library unloaded afterwards.
#pragma once

#include <string>
#include <vector>

#include "core/api/api_test_env.h"
#include "core/api/interface_tables.h"
#include "core/program/program_library.h"
#include "platform/process.h"

class ProgramLibrary : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        BXI_FillInterfaceTables(BXI_GetInterface());
        BXI_SetCommandLine("--features NO_SOUND");
    }
    void TearDown() override {
        if (!BXI_IsStandbyProgramInUse()) BXI_UnloadProgImpLibrary();
        BXI_SetCommandLine(nullptr);
        ApiTest::TearDown();
    }
    // Popups as "kind-caption: text".
    std::vector<std::string> PopupTexts() const {
        std::vector<std::string> texts;
        for (const ShownPopup& popup : Popups()) texts.push_back(popup.caption + ": " + popup.text);
        return texts;
    }
};
