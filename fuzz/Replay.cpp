// Feeds every fuzz target its corpus, its found crashes and its seeds from
// the tests' fixtures, without fuzzing: a fault found once stays fixed, in
// the ordinary build and test run.
#include "fuzz/FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kuralo_fuzz {

// As a function-local static, the map exists whenever a registrar's constructor calls Register, in
// whatever order the targets' files make their statics.
std::map<std::string, TTarget>& Targets() {
    static std::map<std::string, TTarget> targets;
    return targets;
}

// A second target of the same name replaces the first; the map's name order is the order main
// registers the tests in.
void Register(const char* name, TTarget target) { Targets()[name] = target; }

}  // namespace kuralo_fuzz

namespace {

// Thrown by the handler main installs, so a broken property ends only the current input's call,
// not the process.
struct TBroken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// fuzz/corpus/<name>, fuzz/crashes/<name> and the fixture folders seeds.txt names.
std::vector<fs::path> Inputs(const std::string& name) {
    const fs::path source = KURALO_SOURCE_DIR;
    std::vector<fs::path> folders = {source / "fuzz" / "corpus" / name, source / "fuzz" / "crashes" / name};
    std::ifstream seeds(source / "fuzz" / "seeds.txt");
    // seeds.txt holds whitespace-separated pairs of target name and folder relative to the source
    // root; a first token starting with "#" drops the rest of its line.
    for (std::string target, folder; seeds >> target;) {
        if (target.starts_with("#")) {
            std::getline(seeds, folder);
            continue;
        }
        seeds >> folder;
        if (target == name) folders.push_back(source / folder);
    }
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        // Missing folders are skipped, as are hidden files; the sort keeps the replay order the
        // same from run to run.
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class TReplay : public testing::Test {
public:
    TReplay(std::string name, kuralo_fuzz::TTarget target) : Name(std::move(name)), Target(target) {}
    void TestBody() override {
        const std::vector<fs::path> files = Inputs(Name);
        // Every target has inputs of its own: a replay of none would prove nothing.
        ASSERT_FALSE(files.empty()) << "no corpus for " << Name;
        for (const fs::path& file : files) {
            // Both kinds of failure are recorded and the loop goes on, so one run reports every
            // failing input.
            try {
                Target(ReadAll(file));
            } catch (const TBroken& broken) {
                ADD_FAILURE() << file << ": " << broken.what();
            } catch (const std::exception& e) {
                ADD_FAILURE() << file << ": escaped " << e.what();
            }
        }
    }

private:
    std::string Name;
    kuralo_fuzz::TTarget Target;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Set before any test runs: CheckFailed calls it first, and the throw means its abort is never
    // reached.
    kuralo_fuzz::OnCheckFailed = [](const std::string& message) { throw TBroken(message); };
    // Each registered target becomes its own test, FuzzReplay.<name>; the factory keeps copies of
    // name and target.
    for (const auto& [name, target] : kuralo_fuzz::Targets())
        testing::RegisterTest("FuzzReplay", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [name = name, target = target]() -> testing::Test* { return new TReplay(name, target); });
    return RUN_ALL_TESTS();
}
