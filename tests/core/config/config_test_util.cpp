/*
 * Builds the XML documents for the configuration tests and runs one read of them, so that
 * databases, developer.xml and engine state from an earlier read do not reach the next.
 */
#include "config_test_util.h"

#include <filesystem>

#include "core/config/configuration.h"
#include "data/data_manager.h"
#include "filesystem/schemes.h"

std::string ProgXml(const std::string& application, const std::string& developer, const std::string& variant,
                    const std::string& variant_id) {
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\" " + application +
           " />\n<node id=\"DEVELOPER\" " + developer + " />\n</array>\n<array id=\"VARIANTS\">\n<node id=\"" +
           variant_id + "\" " + variant + " />\n</array>\n</root>\n";
}

std::string DeveloperXml(const std::string& developer) {
    return "<?xml version=\"1.0\"?>\n<root><array id=\"PARAMETERS\"><node id=\"DEVELOPER\" " + developer +
           " /></array></root>\n";
}

bool ConfigTest::Read(const std::string& prog, const std::string& developer, int screen_class) {
    BXI_FreeAllDatabases();
    // Without this, a call with no developer text would still find the previous call's file. The
    // error code overload does not throw if removal fails.
    std::error_code ignored;
    std::filesystem::remove(Root(SCHEME_RES) + "/developer.xml", ignored);
    Put(SCHEME_RES, "prog.xml", prog);
    if (!developer.empty()) Put(SCHEME_RES, "developer.xml", developer);
    BXI_ResetEngineState();
    // Set after the reset, which would otherwise wipe the device the variant is picked by.
    State().device_info.platform_id = 1;
    State().device_info.screen_class = screen_class;
    return BXI_ReadConfiguration();
}
