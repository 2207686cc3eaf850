// Configuration documents for table tests, and the reading of them.
#pragma once

#include <string>

#include "support/engine_files_env.h"

// A prog.xml whose APPLICATION, DEVELOPER and one variant node carry the given attribute
// texts (raw XML, e.g. fps_limit="60").
std::string ProgXml(const std::string& application, const std::string& developer = "",
                    const std::string& variant = "", const std::string& variant_id = "WINDOWS");
// A developer.xml whose DEVELOPER node carries the attribute text.
std::string DeveloperXml(const std::string& developer);

class ConfigTest : public EngineFilesTest {
protected:
    // Writes res://prog.xml (and res://developer.xml unless empty), forgets the databases of an
    // earlier read, starts from a fresh engine state on a WINDOWS device of the screen class and
    // reads the configuration.
    bool Read(const std::string& prog, const std::string& developer = "", int screen_class = 2);
    static const char* Text(const char* value) { return value ? value : "(null)"; }
};
