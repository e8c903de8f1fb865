// The recipe library with 1,000 recipes as the recipe panel saves them (4 ROIs, a calibration,
// 2 manual measurements, 3 tools with Search ROIs and tolerances): the listing in process
// (every file read, parsed, checked, summarised and sorted) with the files in the page cache
// and evicted from it, the load of the first and of the last folder a lookup scans, and one
// save as save_recipe makes it, holding a lock in place of the preview state lock. The peer,
// nlohmann-json, parses the same files' bytes in the same run. Goals: the warm listing at
// least twice as fast as the peer's parse alone; the last scanned load at most twice its
// floor (`over_floor`).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "application/library/file_recipe_store.hpp"
#include "application/library/recipe_documents.hpp"
#include "platform/posix_file_system.hpp"
#include "records/document.hpp"
#include "records/recipe.hpp"
#include "recipe_library.hpp"

#ifdef KESTRUM_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace bench {
namespace fs = std::filesystem;
using namespace kestrum;

constexpr int kRecipes = 1000;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The library on disk, made once for the run; the first and the last folder in scan order.
struct Library {
  fs::path root;
  std::vector<fs::path> files;
  std::string first_id;
  std::string last_id;
  std::size_t file_bytes = 0;

  Library() {
    root = fs::temp_directory_path() / ("kestrum-bench-library-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto written = kestrum::bench::write_recipe_library(root, kRecipes);
    files = written.files;
    file_bytes = written.file_bytes;
    first_id = written.first_id;
    last_id = written.last_id;
  }
  ~Library() { fs::remove_all(root); }

  std::shared_ptr<application::FileRecipeStore> store() const {
    return std::make_shared<application::FileRecipeStore>(
        application::LibraryFiles{platform::default_durable_ports(), root, std::nullopt, [](const std::string&) {}});
  }
  void evict() const {
    for (const fs::path& file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
  }
};

const Library& library() {
  static const Library instance;
  return instance;
}

void BM_ListWarm(benchmark::State& state) {
  auto store = library().store();
  for (auto _ : state) {
    auto listed = store->list();
    if (!listed || listed->size() != kRecipes) state.SkipWithError("the listing failed");
    benchmark::DoNotOptimize(listed);
  }
  state.counters["file_bytes"] = static_cast<double>(library().file_bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRecipes *
                          static_cast<std::int64_t>(library().file_bytes));
}
BENCHMARK(BM_ListWarm)->Unit(benchmark::kMillisecond);

// The files only leave the page cache where the kernel lets them (a figure, not a target).
void BM_ListCold(benchmark::State& state) {
  auto store = library().store();
  for (auto _ : state) {
    state.PauseTiming();
    library().evict();
    state.ResumeTiming();
    auto listed = store->list();
    benchmark::DoNotOptimize(listed);
  }
}
BENCHMARK(BM_ListCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadFirstScanned(benchmark::State& state) {
  application::RecipeLibrary recipes{"1.0.4", library().store()};
  for (auto _ : state) {
    auto loaded = application::load_recipe_document(recipes, library().first_id);
    if (!loaded) state.SkipWithError("the load failed");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadFirstScanned)->Unit(benchmark::kMicrosecond);

// The last folder the scan reaches, against its floor in the same iterations: every recipe
// file's bytes read once through the port, as the scan reads them (counter `over_floor`).
void BM_LoadLastScanned(benchmark::State& state) {
  application::RecipeLibrary recipes{"1.0.4", library().store()};
  platform::FileSystem& files = platform::posix_file_system();
  using Clock = std::chrono::steady_clock;
  Clock::duration load{}, floor{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto loaded = application::load_recipe_document(recipes, library().last_id);
    const auto t1 = Clock::now();
    if (!loaded) state.SkipWithError("the load failed");
    benchmark::DoNotOptimize(loaded);
    state.PauseTiming();
    const auto t2 = Clock::now();
    for (const fs::path& file : library().files) {
      auto bytes = files.read_file(file);
      benchmark::DoNotOptimize(bytes);
    }
    floor += Clock::now() - t2;
    load += t1 - t0;
    state.ResumeTiming();
  }
  state.counters["over_floor"] = std::chrono::duration<double>(load) / std::chrono::duration<double>(floor);
  state.counters["floor_ms"] = 1e3 * std::chrono::duration<double>(floor).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadLastScanned)->Unit(benchmark::kMillisecond);

// How long save_recipe holds the preview state lock: the whole save of the last scanned
// recipe, its lookups, the write and the syncs included.
void BM_SaveHoldingThePreviewLock(benchmark::State& state) {
  application::RecipeLibrary recipes{"1.0.4", library().store()};
  std::mutex preview_lock;
  auto current = application::load_recipe_document(recipes, library().last_id);
  if (!current) {
    state.SkipWithError("the load failed");
    return;
  }
  for (auto _ : state) {
    std::lock_guard lock(preview_lock);
    auto saved = application::save_recipe_document(recipes, {current->recipe_id, current->revision, current->draft});
    if (!saved) {
      state.SkipWithError(saved.error().message.c_str());
      break;
    }
    current = std::move(*saved);
  }
}
BENCHMARK(BM_SaveHoldingThePreviewLock)->Unit(benchmark::kMillisecond);

// The listing's reader alone on the 1,000 texts in memory: straight from the text as the
// listing reads them, and through a parsed value as the reader falls back (and read before).
template <bool kThroughValue>
void read_documents(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const fs::path& file : library().files) texts.push_back(read_bytes(file));
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto read = kThroughValue
                      ? records::read_document_text_through_value<model::RecipeDocument>(text, records::kRecipeDocument, "")
                      : records::read_document_text<model::RecipeDocument>(text, records::kRecipeDocument, "");
      if (!read) state.SkipWithError("a recipe did not read");
      benchmark::DoNotOptimize(read);
    }
  }
}
void BM_ReadFromText(benchmark::State& state) { read_documents<false>(state); }
void BM_ReadThroughValue(benchmark::State& state) { read_documents<true>(state); }
BENCHMARK(BM_ReadFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughValue)->Unit(benchmark::kMillisecond);

#ifdef KESTRUM_BENCH_NLOHMANN
// The peer's parse alone, from bytes already in memory.
void BM_PeerParseOnly(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const fs::path& file : library().files) texts.push_back(read_bytes(file));
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto parsed = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kRecipes *
                          static_cast<std::int64_t>(library().file_bytes));
}
BENCHMARK(BM_PeerParseOnly)->Unit(benchmark::kMillisecond);
#endif

}  // namespace bench

BENCHMARK_MAIN();
