/*
 * Builds shader descriptions by hand, sends source text through the parser and a translator, and
 * hands the translated texts to command-line compilers. The Add helpers fill one variable and push
 * it onto a list. A run clears the shared log and parse context, parses, then drives the
 * translator through its steps in a fixed order. The checkers write distinct jobs into a temporary
 * folder, run the tools through the shell and return their output as the failure text; on Windows
 * they are stubs.
 */
#include "translation_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace ShaderTool;

namespace translator_test {

TypeDescriptor Float(int vectorSize) { return TypeDescriptor(BASE_TYPE_FLOAT, vectorSize, 0, 0, false); }
TypeDescriptor Int(int vectorSize) { return TypeDescriptor(BASE_TYPE_INT, vectorSize, 0, 0, false); }
TypeDescriptor Uint(int vectorSize) { return TypeDescriptor(BASE_TYPE_UINT, vectorSize, 0, 0, false); }
TypeDescriptor Matrix(int size) { return TypeDescriptor(size, 0, 0, false); }

void AddVertexInput(ShaderDescription& d, const char* name, int semantic, const TypeDescriptor& type) {
    VertexInputVariable v;
    v.name.Set(name);
    v.semantic = semantic;
    v.type = type;
    d.vertexInputs.Push(v);
}

void AddVertexOutput(ShaderDescription& d, const char* name, const TypeDescriptor& type, int semantic) {
    VertexOutputVariable v;
    v.name.Set(name);
    v.type = type;
    v.semantic = semantic;
    d.vertexOutputs.Push(v);
}

void AddTexture(ShaderDescription& d, const char* name, int textureKind, int arraySize, int slot) {
    PixelTextureVariable v;
    v.name.Set(name);
    v.type = TypeDescriptor(static_cast<TextureKind>(textureKind), arraySize);
    v.slot = slot;
    d.pixelTextures.Push(v);
}

void AddPixelOutput(ShaderDescription& d, const char* name) { d.pixelOutputs.Push(BXString(name)); }

void AddConstant(ConstantList& list, const char* name, const TypeDescriptor& type) {
    ConstantVariable v;
    v.name.Set(name);
    v.type = type;
    list.constants.Push(v);
}

void AddBuffer(ShaderDescription& d, const char* name, const TypeDescriptor& type, int slot) {
    BufferVariable v;
    v.name.Set(name);
    v.type = type;
    v.slot = slot;
    d.buffers.Push(v);
}

void AddImage(ShaderDescription& d, const char* name) {
    ImageVariable v;
    v.name.Set(name);
    v.type = TypeDescriptor(BASE_TYPE_IMAGE2D, 0, 0, 0, false);
    v.type.imageKind = 0;
    d.images.Push(v);
}

void AddPayload(ShaderDescription& d, const char* name, const TypeDescriptor& type, int slot, bool input) {
    RayPayloadVariable v;
    v.name.Set(name);
    v.type = type;
    v.slot = slot;
    v.input = input ? 1 : 0;
    d.rayPayloads.Push(v);
}

std::unique_ptr<ShaderDescription> NewDescription() {
    auto d = std::make_unique<ShaderDescription>();
    // Major version in the upper 16 bits, minor in the lower: 0x20004 is 2.4.
    d->version = 0x20004;
    return d;
}

std::unique_ptr<ShaderDescription> SpriteDescription() {
    auto d = NewDescription();
    AddVertexInput(*d, "position", 1, Float(4));
    AddVertexInput(*d, "color", 2, Float(4));
    AddVertexInput(*d, "uv", 4, Float(2));
    AddVertexOutput(*d, "position", Float(4), VERTEX_OUTPUT_POSITION);
    AddVertexOutput(*d, "color", Float(4), VERTEX_OUTPUT_COLOR);
    AddVertexOutput(*d, "uv", Float(2), VERTEX_OUTPUT_TEXTURE_COORDINATE);
    AddTexture(*d, "diffuse", TEXTURE_KIND_2D);
    AddPixelOutput(*d, "color");
    return d;
}

Translation::Translation() = default;

Translation::~Translation() {
    // The map owns its translators through raw pointers. A translator handed to RunWith by a
    // caller never enters the map and stays the caller's to delete.
    for (auto& entry : translators_) delete entry.second;
}

Translator* Translation::TranslatorFor(uint32_t target) {
    auto found = translators_.find(target);
    if (found != translators_.end()) return found->second;
    // Made on first request and kept for later runs on the same target. It holds a pointer to
    // log_, so it reports into the same log as the parser.
    Translator* translator = CreateTranslator(target, &log_);
    translators_[target] = translator;
    return translator;
}

Output Translation::Run(uint32_t target, int kind, const ShaderDescription& description, const std::string& code) {
    return RunWith(TranslatorFor(target), target, kind, description, code);
}

Output Translation::RunWith(Translator* translator, uint32_t target, int kind, const ShaderDescription& description,
                            const std::string& code) {
    Output out;
    log_.Clear();
    context_.Reset();
    ShaderSource source;
    source.file.Set("test.bxsl");
    source.code.Set(code.c_str());
    source.line = 1;
    source.kind = kind;
    source.targets = target;
    // An error in the log counts as a parse failure even when Parse answers true.
    out.parsed = context_.Parse(description, source) && !log_.failed;
    if (out.parsed && translator && context_.root) {
        translator->Reset();
        translator->target = target;
        translator->description = &description;
        translator->shaderKind = kind;
        translator->descriptionVersion = description.version;
        translator->PrepareShaderInterface(description);
        translator->TranslateRoot(*context_.root);
        // The interface declarations and the header are written only after the body is translated,
        // then joined in front of it. After a refusal these steps are skipped, so the text is the
        // bare body as far as it got and ok stays false.
        if (translator->ok) {
            translator->WriteInterfaceDeclarations(description);
            translator->WriteHeader();
            translator->JoinHeaderAndBody();
            // Asked again because the writing steps can refuse too.
            out.ok = translator->ok && !log_.failed;
        }
        out.text = translator->body.Text();
    }
    // The log's text pointer may be null, and a std::string must not be built from null.
    out.log = log_.text.text ? log_.text.text : "";
    return out;
}

#ifdef _WIN32

// With no tools to run, the checkers answer a non-empty text, so an unchecked job cannot pass for
// a good one.
bool HaveGlslang() { return false; }
std::string CheckGlsl(const std::vector<CheckJob>&) { return "reference compilers run in the native build only"; }
std::string CheckVulkan(const std::vector<CheckJob>&) { return "reference compilers run in the native build only"; }

#else

namespace {

// Runs a shell command with its error stream merged in. Answers the empty text on success,
// whatever was printed, and otherwise the output. A silent failure gets a made-up status line,
// since an empty answer would read as a pass.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "could not run: " + command;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    if (status != 0 && output.empty()) output = "exit status " + std::to_string(status);
    return status == 0 ? std::string() : output;
}

struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp replaces the X characters in place, so this must be a writable array. It answers
        // null on failure, which leaves the path empty; the checkers test for that before writing.
        char pattern[] = "/tmp/braxo-shader-check-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~TempFolder() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

// Corpus files share code files: a text already checked at the same stage and version is not
// checked again.
std::vector<CheckJob> Distinct(const std::vector<CheckJob>& jobs) {
    std::vector<CheckJob> distinct;
    // The key leaves out the job name, so of several equal texts the first one's name appears in a
    // failure.
    std::set<std::string> seen;
    for (const CheckJob& job : jobs)
        if (seen.insert(job.stage + "\n" + job.version + "\n" + job.text).second) distinct.push_back(job);
    return distinct;
}

std::string WriteJob(const TempFolder& folder, const CheckJob& job) {
    std::string file = folder.path + "/" + job.name + "." + job.stage;
    std::ofstream stream(file, std::ios::binary);
    stream << "#version " << job.version << "\n\n" << job.text;
    // The stream closes on return, so the file is complete before a compiler opens it.
    return file;
}

}  // namespace

bool HaveGlslang() { return std::system("glslangValidator --version >/dev/null 2>&1") == 0; }

std::string CheckGlsl(const std::vector<CheckJob>& jobs) {
    TempFolder folder;
    if (folder.path.empty()) return "no temporary folder";
    // One compiler run per stage over every file of that stage; it names each file before its
    // messages, so a failure is found by name.
    std::map<std::string, std::string> commands;
    for (const CheckJob& job : Distinct(jobs)) {
        std::string file = WriteJob(folder, job);
        std::string& command = commands[job.stage];
        if (command.empty()) command = "glslangValidator -S " + job.stage;
        command += " '" + file + "'";
    }
    std::string failures;
    for (auto& entry : commands) failures += RunCommand(entry.second);
    return failures;
}

std::string CheckVulkan(const std::vector<CheckJob>& jobs) {
    TempFolder folder;
    if (folder.path.empty()) return "no temporary folder";
    // The compiler links every file of a run into one program, so each text gets its own run;
    // three at a time keep the check short.
    std::ofstream list(folder.path + "/jobs");
    for (const CheckJob& job : Distinct(jobs)) list << job.stage << " " << WriteJob(folder, job) << "\n";
    // Closed here so that buffered lines reach the disk before xargs reads them.
    list.close();
    // $1 is the stage and $2 the file. The validator runs only on a module that compiled. A
    // failing job prints its file name and messages and exits with 1, which makes xargs itself end
    // with a non-zero status after the remaining jobs.
    std::ofstream(folder.path + "/check.sh") << "out=$(glslangValidator -V -S \"$1\" \"$2\" -o \"$2.spv\" 2>&1 && "
                                                "spirv-val \"$2.spv\" 2>&1) || { echo \"$2: $out\"; exit 1; }\n";
    // -n 2 pairs each stage with its file. xargs splits on blanks, so job names must not contain
    // any.
    return RunCommand("xargs -P 3 -n 2 sh '" + folder.path + "/check.sh' < '" + folder.path + "/jobs'");
}

#endif

}  // namespace translator_test
