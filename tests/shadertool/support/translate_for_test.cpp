#include "translate_for_test.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "shadertool/translators/translator.h"

#ifndef BRAXO_SHADER_CORPUS
#error "BRAXO_SHADER_CORPUS must name the corpus folder"
#endif

namespace shader_test {

namespace {

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every regular file below a folder, as paths relative to it.
void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& out) {
    // The two parts are joined without a separator, so folder must end in "/" and prefix must be
    // empty or end in "/".
    DIR* dir = opendir((folder + prefix).c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string relative = prefix + name;
        // Opening the entry is the test for a folder; the handle is closed at once because the
        // recursive call opens its own.
        DIR* sub = opendir((folder + relative).c_str());
        if (sub) {
            closedir(sub);
            ListFiles(folder, relative + "/", out);
        } else {
            out.push_back(relative);
        }
    }
    closedir(dir);
}

}  // namespace

std::string CorpusFolder() {
    std::string folder = BRAXO_SHADER_CORPUS;
    if (!EndsWith(folder, "/")) folder += "/";
    return folder;
}

std::vector<std::string> CorpusShaderXMLs() {
    std::vector<std::string> files, names;
    ListFiles(CorpusFolder(), "", files);
    for (const std::string& file : files)
        if (file.find('/') == std::string::npos && EndsWith(file, ".xml")) names.push_back(file);
    // readdir gives no fixed order, so sorting keeps the list the same between machines.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// All three tools keep a pointer to log_, which is declared before them and therefore destroyed
// after them.
TranslateForTest::TranslateForTest()
    : preprocessor_(std::make_unique<ShaderTool::Preprocessor>(&log_)),
      parse_(std::make_unique<ShaderTool::ParseContext>(&log_)) {}

TranslateForTest::~TranslateForTest() = default;

bool TranslateForTest::LoadCorpus(const std::string& name) {
    std::vector<std::string> files;
    ListFiles(CorpusFolder(), "", files);
    for (const std::string& file : files) Put("res://corpus/" + file, ReadDiskFile(CorpusFolder() + file));
    return LoadPath("res://corpus/" + name);
}

bool TranslateForTest::LoadText(const std::string& xml, const std::map<std::string, std::string>& files) {
    for (const auto& file : files) Put("res://memory/" + file.first, file.second);
    Put("res://memory/shader.xml", xml);
    return LoadPath("res://memory/shader.xml");
}

bool TranslateForTest::LoadPath(const std::string& path) { return ReadLoaded(path); }

bool TranslateForTest::ReadLoaded(const std::string& path) {
    log_.Clear();
    reader_.description.Clear();
    reader_.lineTable.Clear();
    reader_.rayTracingGroupGiven = false;
    // LoadText reuses one path for every text, so the database of an earlier load is dropped
    // before it is requested again.
    BXI_UnloadDatabase(path.c_str());
    if (!BX_FileSystem_FileExists(path.c_str())) {
        log_.Error("file does not exist.");
        return false;
    }
    reader_.SetFile(path.c_str(), BXI_GetDatabase(path.c_str()));
    return reader_.ReadAll(false) && !log_.failed;
}

// Targets are bit masks. With an all-targets source followed by one for 0x4, asking for 0x4
// returns the second at once, while 0x2 skips it and falls back to the first.
const ShaderTool::ShaderSource* TranslateForTest::SourceFor(int kind, uint32_t target) const {
    const ShaderTool::ShaderSource* all = nullptr;
    const auto& sources = reader_.description.sources;
    for (int i = 0; i < sources.Count(); ++i) {
        const ShaderTool::ShaderSource& source = sources[i];
        if (source.kind != kind || !(source.targets & target)) continue;
        if (source.targets != ShaderTool::TARGET_ALL) return &source;
        all = &source;
    }
    return all;
}

bool TranslateForTest::Parse(int kind, uint32_t target, const TranslateOptions& options) {
    log_.Clear();
    const ShaderTool::ShaderSource* source = SourceFor(kind, target);
    if (!source) {
        log_.Error("no source of this kind for this target.");
        return false;
    }
    BXArray<BXString> definitions;
    for (const std::string& text : options.definitions) definitions.Push(BXString(text.c_str()));
    preprocessor_->Reset();
    parse_->Reset();
    bool ok = preprocessor_->Preprocess(reader_.description, static_cast<int>(target), *source, false, definitions);
    // Copied before the result is checked, so PreprocessedText() also shows the output of a failed
    // run.
    preprocessed_ = preprocessor_->output.text ? preprocessor_->output.text : "";
    if (!ok || log_.failed) return false;
    // A separate source carries the preprocessed code, leaving the loaded one unchanged for a
    // later Parse with another target or other definitions.
    ShaderTool::ShaderSource parsed;
    parsed.file = source->file;
    parsed.code.Set(preprocessed_.c_str());
    parsed.line = source->line;
    parsed.targets = source->targets;
    parsed.kind = source->kind;
    return parse_->Parse(reader_.description, parsed) && !log_.failed;
}

Translation TranslateForTest::Translate(int kind, uint32_t target, const TranslateOptions& options) {
    Translation result;
    const bool parsed = Parse(kind, target, options);
    std::unique_ptr<ShaderTool::Translator> translator(ShaderTool::CreateTranslator(target, &log_));
    if (parsed && !translator) log_.Error("no translator for this target.");
    if (parsed && translator) {
        // As the driver does for one job and one target.
        const ShaderTool::ShaderDescription& description = reader_.description;
        // Reset clears target, description and shaderKind, so it must run before they are set.
        translator->Reset();
        translator->target = target;
        translator->description = &description;
        translator->levelMask = options.levelMask;
        translator->shaderKind = kind;
        translator->descriptionVersion = description.version;
        translator->PrepareShaderInterface(description);
        if (parse_->root) translator->TranslateRoot(*parse_->root);
        if (translator->ok) {
            translator->WriteInterfaceDeclarations(description);
            translator->WriteHeader();
            // Puts the header, written after the body, in front of it: "head;" and "body" end up
            // with an empty line between them.
            translator->JoinHeaderAndBody();
            result.text = translator->body.Text();
            // Read again because the writing steps above may have cleared it; the text is kept
            // either way.
            result.ok = translator->ok;
        }
    }
    result.ok = result.ok && !log_.failed;
    result.log = Log();
    return result;
}

}  // namespace shader_test
