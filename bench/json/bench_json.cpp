// Throughput of the JSON core on a document of about 1 MiB holding a list of measurement-like
// results (texts, enumerations, floats, nested records, lists of points, optional members):
// reading it into records from text and from a parsed value, parsing it into a value, and
// writing it compact and pretty, each reported in bytes per second; nlohmann-json parses the
// same text into its DOM and dumps it compact and pretty in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "records/basic.hpp"
#include "records/describe.hpp"

#ifdef KESTRUM_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace bench {

// Generates a list of synthetic tool results and measures how fast it is read from JSON and
// written back. The Describe specialisations tie each struct member to its JSON key, and the
// records functions work from them. The list is built once on first use and its compact text is
// derived from it once; the readers, the writers and the peer library all start from these two
// shared objects. Each benchmark reports the bytes it read or wrote per iteration, multiplied by
// the iteration count.
struct EdgePoint {
  double x = 0.0;
  double y = 0.0;
  double strength = 0.0;
};

struct Value {
  std::string label;
  double pixels = 0.0;
  std::optional<double> millimeters;
};

struct Quality {
  kestrum::model::AutoMeasurementQualityLevel level{};
  double score = 0.0;
  std::uint32_t edge_point_count = 0;
  std::vector<std::string> messages;
};

struct ToolResult {
  std::string tool_id;
  std::string tool_name;
  kestrum::model::AutoMeasurementToolType tool_type{};
  kestrum::model::AutoMeasurementResultStatus status{};
  kestrum::model::AutoMeasurementEvaluationMode evaluation_mode{};
  kestrum::model::Roi search_roi;
  std::vector<Value> values;
  Quality quality;
  std::vector<EdgePoint> edge_points;
  std::optional<std::string> message;
  std::uint64_t measured_at_ms = 0;
};

}  // namespace bench

namespace kestrum::records {

// A specialisation has to stand in a namespace enclosing the primary template, hence the switch to
// kestrum::records, and has to be declared before the first use that would instantiate it.
template <>
struct Describe<bench::EdgePoint> {
  using T = bench::EdgePoint;
  static constexpr std::string_view name = "AutoMeasurementEdgePoint";
  // Each entry pairs a JSON key with a pointer to member, which also carries the member's type.
  // Renaming a struct field leaves the JSON unchanged, while changing a string here changes the
  // document.
  static constexpr auto members =
      std::tuple{required("x", &T::x), required("y", &T::y), required("strength", &T::strength)};
};
template <>
struct Describe<bench::Value> {
  using T = bench::Value;
  static constexpr std::string_view name = "AutoMeasurementValue";
  // The optional member is registered with none_able instead of required, matching the records
  // below that carry no millimetre value.
  static constexpr auto members = std::tuple{required("label", &T::label),
                                             required("pixels", &T::pixels),
                                             none_able("millimeters", &T::millimeters)};
};
template <>
struct Describe<bench::Quality> {
  using T = bench::Quality;
  static constexpr std::string_view name = "AutoMeasurementQuality";
  static constexpr auto members =
      std::tuple{required("level", &T::level), required("score", &T::score),
                 required("edgePointCount", &T::edge_point_count), required("messages", &T::messages)};
};
template <>
struct Describe<bench::ToolResult> {
  using T = bench::ToolResult;
  static constexpr std::string_view name = "AutoMeasurementToolResult";
  static constexpr auto members = std::tuple{
      required("toolId", &T::tool_id),         required("toolName", &T::tool_name),
      required("toolType", &T::tool_type),     required("status", &T::status),
      required("evaluationMode", &T::evaluation_mode), required("searchRoi", &T::search_roi),
      required("values", &T::values),          required("quality", &T::quality),
      required("edgePoints", &T::edge_points), none_able("message", &T::message),
      required("measuredAtMs", &T::measured_at_ms)};
};

}  // namespace kestrum::records

namespace {

using namespace kestrum;

// Every field is computed from the counter i, so each run yields the same document. Whole records
// are added until their compact sizes sum to the target, so the total overshoots by less than one
// record; the list's brackets and commas come on top. A target of 0 gives an empty list.
std::vector<bench::ToolResult> make_results(std::size_t target_bytes) {
  std::vector<bench::ToolResult> results;
  std::size_t bytes = 0;
  std::uint32_t i = 0;
  while (bytes < target_bytes) {
    bench::ToolResult r;
    r.tool_id = "tool-" + std::to_string(i);
    // The embedded quotes make the writers escape and the readers unescape in every record.
    r.tool_name = "Edge distance \"A\" " + std::to_string(i % 17);
    // The moduli cycle the enumerations at different periods, so their combinations vary: i = 9
    // gives 2, 1 and 1. A modulus must not go beyond the values its enumeration defines.
    r.tool_type = static_cast<model::AutoMeasurementToolType>(i % 7);
    r.status = static_cast<model::AutoMeasurementResultStatus>(i % 8);
    r.evaluation_mode = static_cast<model::AutoMeasurementEvaluationMode>(i % 2);
    r.search_roi = model::Roi{100 + i % 500, 80 + i % 300, 240, 120};
    // Every third record leaves the millimetre value empty, starting with i = 0; i = 1 gives
    // 6.1729.
    r.values.push_back({"distance", 123.456789 + i * 0.001, (i % 3 == 0) ? std::nullopt : std::optional<double>(6.1728 + i * 1e-4)});
    r.values.push_back({"angle", 0.5 * (i % 360), std::nullopt});
    // The score falls from 0.875 to 0.776 over a hundred records and then starts again. The count
    // of 32 to 40 is just a number to serialise and does not follow the 16 points added below.
    r.quality = {static_cast<model::AutoMeasurementQualityLevel>(i % 4), 0.875 - (i % 100) * 0.001,
                 32 + i % 9, {"Edge contrast is low.", "Increase exposure."}};
    // Sixteen points of three doubles put 48 floating-point numbers in each record. The strength
    // is (k * 7) % 13 half steps above 41, so k = 2 gives 14 % 13 = 1 and 41.5.
    for (std::uint32_t k = 0; k < 16; ++k) {
      r.edge_points.push_back({100.25 + k * 1.5 + i, 200.0 + k * 0.125, 41.0 + (k * 7 % 13) * 0.5});
    }
    if (i % 5 == 0) r.message = "Tool measured within tolerance.";
    r.measured_at_ms = 1766100000000ull + i;
    // The size has to be taken before the move, which leaves r's strings and vectors without
    // dependable contents.
    bytes += records::to_json(r).size();
    results.push_back(std::move(r));
    ++i;
  }
  return results;
}

// glibc hands a large block out as fresh pages until a large block has been freed once; after
// that it raises its thresholds and serves them from the heap it keeps. Whichever writer ran
// first paid for the other's warm heap (the peer's dump measured alone took 1.5 times as long
// as right after ours), so one large block is freed before anything is timed.
void warm_the_allocator() {
  // Filling 8 MiB writes to the whole block, and the string's destructor frees it on return. The
  // size is well above that of the document of about 1 MiB, so buffers of the document's size fall
  // under the raised threshold.
  std::string block(std::size_t{8} << 20, 'x');
  benchmark::DoNotOptimize(block.data());
}

const std::vector<bench::ToolResult>& document_records() {
  // The initialiser runs once, at the first call. Warming the allocator here puts it ahead of all
  // timing whichever benchmark is selected to run first, because each of them gets its data
  // through this function or through document_text.
  static const auto kRecords = [] {
    warm_the_allocator();
    return make_results(1 << 20);
  }();
  return kRecords;
}

const std::string& document_text() {
  static const std::string kText = records::to_json(document_records());
  return kText;
}

void BM_OursReadRecordsFromText(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto r = records::from_json_slice<std::vector<bench::ToolResult>>(text);
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r);
  }
  // The total is iterations times text size: 100 iterations over 1,048,576 bytes count as
  // 104,857,600 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OursReadRecordsFromText)->Unit(benchmark::kMillisecond);

void BM_OursReadRecordsFromFile(benchmark::State& state) {
  const std::string& text = document_text();
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  // The readings go through the raw descriptor, which cannot see bytes still held in the stdio
  // buffer, so they are flushed first.
  std::fflush(file);
  // Both the write and each reading leave the descriptor's offset at the end of the file, so every
  // iteration seeks back to 0 and starts a new input over it.
  for (auto _ : state) {
    ::lseek(fileno(file), 0, SEEK_SET);
    json::FileInput input(fileno(file));
    auto r = records::from_json_reader<std::vector<bench::ToolResult>>(input);
    if (!r) state.SkipWithError(r.error().display().c_str());
    benchmark::DoNotOptimize(r);
  }
  // Closing also deletes the temporary file, so it has to wait until the last iteration is done.
  std::fclose(file);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OursReadRecordsFromFile)->Unit(benchmark::kMillisecond);

void BM_OursParseValue(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    // The value is destroyed at the end of each iteration, so the time covers releasing the tree
    // as well as building it.
    auto v = json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OursParseValue)->Unit(benchmark::kMillisecond);

void BM_OursReadRecordsFromParsedValue(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto v = json::parse(text);
    // The conversion takes the parsed value by move and so uses it up, which is why each iteration
    // parses again. The figure therefore includes the parse that BM_OursParseValue measures alone.
    auto r = records::from_owned_value<std::vector<bench::ToolResult>>(std::move(*v));
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OursReadRecordsFromParsedValue)->Unit(benchmark::kMillisecond);

void BM_OursWriteCompact(benchmark::State& state) {
  const auto& recs = document_records();
  // The size is kept outside the loop because the string it comes from is gone when the total is
  // computed.
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = records::to_json(recs);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_OursWriteCompact)->Unit(benchmark::kMillisecond);

void BM_OursWritePretty(benchmark::State& state) {
  const auto& recs = document_records();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = records::to_json_pretty(recs);
    // The rate is based on the indented text, which is longer than the compact one. Compare times,
    // not bytes per second, to see what indentation costs.
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_OursWritePretty)->Unit(benchmark::kMillisecond);

// The same writing into one buffer kept across iterations (cleared, its capacity kept): the
// writers' own work, without the fresh pages the allocator hands a new megabyte string each
// time, which cost both sides the same and swing with the machine's load.
void BM_OursWriteCompactReusedBuffer(benchmark::State& state) {
  const auto& recs = document_records();
  std::string out;
  for (auto _ : state) {
    out.clear();
    records::write_json(recs, out);
    benchmark::DoNotOptimize(out.data());
  }
  // After the loop the buffer still holds the last iteration's text, so its size is the bytes
  // written per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_OursWriteCompactReusedBuffer)->Unit(benchmark::kMillisecond);

void BM_OursWritePrettyReusedBuffer(benchmark::State& state) {
  const auto& recs = document_records();
  std::string out;
  for (auto _ : state) {
    out.clear();
    // Output and writer are made anew over the cleared buffer, so no writer state carries over
    // from the previous document.
    json::BufferOutput output(out);
    json::PrettyWriter w(output);
    auto r = records::write_json_pretty(recs, w);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_OursWritePrettyReusedBuffer)->Unit(benchmark::kMillisecond);

#ifdef KESTRUM_BENCH_NLOHMANN
void BM_PeerParseDom(benchmark::State& state) {
  const std::string& text = document_text();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PeerParseDom)->Unit(benchmark::kMillisecond);

void BM_PeerDumpCompact(benchmark::State& state) {
  // Parsing ahead of the loop leaves only the dump in the timing. The byte count is taken from the
  // peer's own output, which need not match ours in length.
  const auto j = nlohmann::json::parse(document_text());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = j.dump();
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PeerDumpCompact)->Unit(benchmark::kMillisecond);

void BM_PeerDumpPretty(benchmark::State& state) {
  const auto j = nlohmann::json::parse(document_text());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = j.dump(2);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PeerDumpPretty)->Unit(benchmark::kMillisecond);

// What dump() does, into one buffer kept across iterations.
void peer_dump_reused(benchmark::State& state, bool pretty) {
  const auto j = nlohmann::json::parse(document_text());
  std::string out;
  for (auto _ : state) {
    out.clear();
    // The serializer comes from the library's detail namespace, which is not public interface, so
    // an update of the library may require changes here. It is used directly because dump()
    // returns a new string on each call.
    nlohmann::detail::serializer<nlohmann::json> s(nlohmann::detail::output_adapter<char, std::string>(out), ' ');
    // The third argument turns off escaping of non-ASCII text, as dump() does by default; the last
    // is the indent step, 2 to match dump(2) and 0 for compact output.
    s.dump(j, pretty, false, pretty ? 2 : 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
void BM_PeerDumpCompactReusedBuffer(benchmark::State& state) { peer_dump_reused(state, false); }
BENCHMARK(BM_PeerDumpCompactReusedBuffer)->Unit(benchmark::kMillisecond);
void BM_PeerDumpPrettyReusedBuffer(benchmark::State& state) { peer_dump_reused(state, true); }
BENCHMARK(BM_PeerDumpPrettyReusedBuffer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
