// The settings store: a set (committed before it returns) in both durability modes, and a get.
// Each reports the median and 99th percentile of single operations as counters, because a set's
// mean hides the periodic checkpoint and the target is on the median.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/settings_store.h"

namespace {

using engine::platform::SettingsStore;
using Clock = std::chrono::steady_clock;

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rs-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The game's progress and currency keys, and a few more, as a store holds them.
std::vector<std::string> keys() {
    std::vector<std::string> k = {"LevelOpen", "Tank1",         "Tank2",     "Tank3",
                                  "Horse1",    "SelectedHorse", "Coins",     "Diamonds",
                                  "Gems",      "first_time",    "ConsentAd", "GameId"};
    for (int i = 0; k.size() < 64; ++i) k.push_back("key_" + std::to_string(i));
    return k;
}

void report(benchmark::State& state, std::vector<double>& ns) {
    if (ns.empty()) return;
    std::sort(ns.begin(), ns.end());
    state.counters["median_us"] = ns[ns.size() / 2] / 1000.0;
    state.counters["p99_us"] = ns[ns.size() * 99 / 100] / 1000.0;
}

void BM_SettingsSet(benchmark::State& state) {
    auto durability = state.range(0) ? SettingsStore::Durability::Full : SettingsStore::Durability::Normal;
    TempDir dir;
    SettingsStore store(dir.path, durability);
    auto k = keys();
    std::vector<double> ns;
    ns.reserve(1 << 20);
    int32_t i = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        store.set_int(k[static_cast<size_t>(i) & 63], i);
        auto t1 = Clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        ++i;
    }
    report(state, ns);
    state.SetLabel(durability == SettingsStore::Durability::Full ? "synchronous FULL" : "synchronous NORMAL");
}
BENCHMARK(BM_SettingsSet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SettingsGet(benchmark::State& state) {
    TempDir dir;
    SettingsStore store(dir.path);
    auto k = keys();
    for (size_t j = 0; j < k.size(); ++j) store.set_int(k[j], static_cast<int32_t>(j));
    // Keys as the game passes them: string literals, not std::string.
    std::vector<std::string_view> views(k.begin(), k.end());
    constexpr int kBatch = 256;  // a clock read costs about as much as a get: time batches
    std::vector<double> ns;
    int64_t sum = 0;
    size_t j = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int b = 0; b < kBatch; ++b) sum += store.get_int(views[j++ & 63]);
        auto t1 = Clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBatch);
    report(state, ns);
}
BENCHMARK(BM_SettingsGet);

}  // namespace
