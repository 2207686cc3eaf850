// Shared libraries load by full path only: a bare or relative name is refused even when the
// current folder holds that library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/program/program_library.h"
#include "platform/dynamic_library.h"

namespace {

TEST(DynamicLibrary, LoadsByFullPathOnly) {
    const std::string full_path = BXI_GetProgramLibraryPath().text;
    ASSERT_FALSE(full_path.empty());
    const std::filesystem::path previous = std::filesystem::current_path();
    // With the library's own folder as the current one, a bare or "./" name would resolve if the
    // loader let it, so a null result means the name was refused. The full path does not depend on
    // this step. The loop uses only EXPECT checks, so a failed one still reaches the line that
    // restores the folder.
    std::filesystem::current_path(std::filesystem::path(full_path).parent_path());

    const struct {
        std::string path;
        bool loads;
    } cases[] = {
        {full_path, true},
        {BX_PROGRAM_LIBRARY_FILE, false},                   // bare name, though it lies in the current folder
        {std::string("./") + BX_PROGRAM_LIBRARY_FILE, false},  // relative
        {full_path + ".missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        BXDynamicLibrary* library = BXI_LoadDynamicLibrary(c.path.c_str());
        EXPECT_EQ(library != nullptr, c.loads);
        if (!library) continue;
        EXPECT_NE(BXI_GetDynamicLibrarySymbol(library, "BX_GetProgramInterface"), nullptr);
        // An unknown export and a null name both give null on a library that is loaded.
        EXPECT_EQ(BXI_GetDynamicLibrarySymbol(library, "BX_NoSuchExport"), nullptr);
        EXPECT_EQ(BXI_GetDynamicLibrarySymbol(library, nullptr), nullptr);
        BXI_FreeDynamicLibrary(library);
    }
    std::filesystem::current_path(previous);

    // Null is accepted by all three calls: loading and lookup answer null, and freeing does
    // nothing that the caller must guard against.
    EXPECT_EQ(BXI_LoadDynamicLibrary(nullptr), nullptr);
    EXPECT_EQ(BXI_GetDynamicLibrarySymbol(nullptr, "BX_GetProgramInterface"), nullptr);
    BXI_FreeDynamicLibrary(nullptr);
}

TEST(DynamicLibrary, SearchRestrictionStillLoadsFullPaths) {
    EXPECT_TRUE(BXI_RestrictLibrarySearch());
    // Runs after the restriction is in force, so it shows that the full path does not rely on the
    // search order.
    BXDynamicLibrary* library = BXI_LoadDynamicLibrary(BXI_GetProgramLibraryPath().text);
    EXPECT_NE(library, nullptr);
    BXI_FreeDynamicLibrary(library);
}

}  // namespace
