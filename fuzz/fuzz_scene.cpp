// libFuzzer target for the scene loader: files, includes and patches. An input is up to three
// files separated by a line "--": the scene, then parts/fuzz_a.json and parts/fuzz_b.json, which
// it (or each other) may include or patch; the project's own parts sit beside them. Every input
// either loads and wakes, or fails with an exception that names its problems.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/scene_loader.h"
#include "tests/support/private_dir.h"

namespace fs = std::filesystem;

namespace {

// Made once and never destroyed: the engine's tables are process-wide and may be gone before a
// static engine would be torn down at exit. The folder is removed at exit by its own static.
struct World {
    const rs_test::PrivateDir& dir;
    std::unique_ptr<engine::Engine> engine;

    explicit World(const rs_test::PrivateDir& d) : dir(d) {
        fs::create_directories(dir.path() / "parts");
        for (const auto& e : fs::directory_iterator(fs::path(RS_SOURCE_DIR) / "scenes" / "parts"))
            fs::copy_file(e.path(), dir.path() / "parts" / e.path().filename());
        std::ofstream(dir.path() / "build.json") << R"({"scenes": ["Fuzz"]})";
        engine::EngineConfig c;
        c.scenes_dir = dir.str();
        c.assets_dir = dir.str();
        c.data_dir = dir.str("data");
        c.throwaway_data = true;
        engine = std::make_unique<engine::Engine>(c);
    }
};

void write(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const rs_test::PrivateDir dir("roboshift-fuzz-scene");
    static World& world = *new World(dir);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"Fuzz.json", "parts/fuzz_a.json", "parts/fuzz_b.json"};
    for (const char* name : names) {
        const size_t cut = rest.find("\n--\n");
        write(world.dir.path() / name, rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
    }
    engine::clear_scene_file_cache();
    try {
        world.engine->load_now("Fuzz");
        world.engine->frame(1.0 / 60);
    } catch (const std::exception&) {
    }
    return 0;
}
