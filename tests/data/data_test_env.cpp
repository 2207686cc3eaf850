#include "data_test_env.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/threading/mutex.h"
#include "filesystem/schemes.h"

namespace {

// The engine's locks live for the whole run, as they do in the engine: created before the
// first test and destroyed after the last, as shutdown does.
class LockEnvironment : public ::testing::Environment {
public:
    void SetUp() override { BXI_CreateCoreMutexes(); }
    void TearDown() override {
        // Databases are freed while the locks still exist; the locks go last.
        BXI_FreeAllDatabases();
        BXI_DestroyCoreMutexes();
        BXI_DestroyNamedMutexes();
    }
};

::testing::Environment* const g_lock_environment = ::testing::AddGlobalTestEnvironment(new LockEnvironment);

}  // namespace

BXFileSystem::File* CountingFolderSystem::Open(BXScheme scheme, const BXString& path, int mode) {
    {
        // The lock covers only the recording. Holding it through the delay would make concurrent
        // opens wait for each other instead of overlapping.
        std::lock_guard<std::mutex> lock(mutex_);
        opened_.push_back(path.text ? path.text : "");
    }
    if (int delay = open_delay_ms.load()) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return WindowsPOSIXSystem::Open(scheme, path, mode);
}

int CountingFolderSystem::OpensOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    // Compares the end of the path, so a name with a leading slash such as "/big.xml" does not
    // also match "notbig.xml". Opens are counted whether or not they succeeded.
    for (const std::string& path : opened_)
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) ++n;
    return n;
}

void DataTest::SetUp() {
    std::filesystem::create_directories(ResFolder());
    std::filesystem::create_directories(UserFolder());
    BXFileSystemState& state = BXI_FileSystemState();
    system_ = new CountingFolderSystem;
    state.roots[SCHEME_RES].Set(ResFolder().c_str());
    state.roots[SCHEME_USER].Set(UserFolder().c_str());
    state.systems[SCHEME_RES] = system_;
    state.systems[SCHEME_USER] = system_;
}

void DataTest::TearDown() {
    // The databases go first, while the file system they were loaded through is still installed.
    // The state's pointers are cleared before the system is deleted, since the fixture owns it and
    // both schemes share it.
    BXI_FreeAllDatabases();
    BXFileSystemState& state = BXI_FileSystemState();
    state.roots[SCHEME_RES].Set(nullptr);
    state.roots[SCHEME_USER].Set(nullptr);
    state.systems[SCHEME_RES] = nullptr;
    state.systems[SCHEME_USER] = nullptr;
    delete system_;
}

void DataTest::PutRes(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(WriteBytes(ResFolder() + "/" + name, bytes)) << name;
}

std::string DescribeDatabase(const DMDatabase& database, bool null_as_empty) {
    // A null value prints as "(null)" and so differs from an empty one, unless null_as_empty asks
    // for the two to compare equal.
    auto text = [&](const char* value) -> std::string {
        return value ? value : (null_as_empty ? "" : "(null)");
    };
    std::string out;
    for (int a = 0; a < database.arrays.Count(); ++a) {
        const DMArray& array = *database.arrays[a];
        out += "array " + text(array.id);
        for (int i = 0; i < array.attributes.Count(); ++i)
            out += " " + text(array.attributes[i].name) + "=" + text(array.attributes[i].value);
        out += "\n";
        for (int n = 0; n < array.nodes.Count(); ++n) {
            const DMNode& node = *array.nodes[n];
            out += "  node " + text(node.id);
            for (int i = 0; i < node.attributes.Count(); ++i)
                out += " " + text(node.attributes[i].name) + "=" + text(node.attributes[i].value);
            out += "\n";
        }
    }
    return out;
}
