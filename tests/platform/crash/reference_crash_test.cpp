// Crash loops of the reference store and the portable copies. A forked child captures
// references, or saves a stand-in document with references R0, R1, … (mirror, document
// commit, stage commit; every fourth save rolled back; recovery before each save, so kills
// land in recovery too), reporting each acknowledged step; the parent kills it with SIGKILL
// at random moments. The stopping port then stops the work at every file-system step in
// turn (a capture in a forked writer it kills there; a save in this process, where no call
// reaches the disk after the stop). The same work then runs over the power-cut model, cut
// at every step and at random ones. After
// each crash the parent checks:
// - capture: every acknowledged reference loads with exactly its frame's pixels and its
//   metadata file reads back as the asset; the one in flight loads its own frame or fails
//   with a store code;
// - copies: an acknowledged save or rollback is on disk as acknowledged (the portable copy
//   byte for byte that reference's files); recovery and restore succeed; the portable raw
//   image is the document's; every portable file there equals that reference's global file.
// Each loop stops at its count or its time bound and prints the figures it reached.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "application/references/create_reference_asset.hpp"
#include "application/references/file_reference_store.hpp"
#include "application/references/load_reference_asset.hpp"
#include "application/references/reference_mirror.hpp"
#include "base/sha256.hpp"
#include "camera_backend/jpeg/jpeg_codec.hpp"
#include "platform/crash/child_round.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_file.hpp"
#include "records/reference.hpp"

namespace kestrum::application {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::Path;

constexpr std::uint32_t kWidth = 48;
constexpr std::uint32_t kHeight = 32;

// A scratch folder in memory-backed /dev/shm when there is one: a SIGKILL tests what a dead
// process leaves behind, which flushing does not change (the power-cut model tests the
// flushes), and flushes to a real disk would make the loops slow.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "kestrum-reference-crash-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A count and a time bound; `more` is false once either is reached.
class Budget {
 public:
  Budget(int count, std::chrono::seconds limit) : count_(count), deadline_(Clock::now() + limit) {}
  bool more(int done) {
    if (done >= count_) return false;
    if (Clock::now() >= deadline_) {
      timed_out_ = true;
      return false;
    }
    return true;
  }
  bool timed_out() const { return timed_out_; }

 private:
  int count_;
  Clock::time_point deadline_;
  bool timed_out_ = false;
};

// Frame k: a pattern of its own, so no two frames share pixels or identity.
std::vector<std::uint8_t> frame_jpeg(std::uint64_t k) {
  std::vector<std::uint8_t> rgb(std::size_t{kWidth} * kHeight * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7 + k * 53 + (i / 144) * k) % 251);
  return camera_backend::encode_jpeg_rgb(rgb, kWidth, kHeight, 90, 8192).value();
}

const std::vector<std::uint8_t>& pixels_of(std::uint64_t k) {
  static std::map<std::uint64_t, std::vector<std::uint8_t>> cache;
  auto found = cache.find(k);
  if (found == cache.end()) found = cache.emplace(k, camera_backend::decode_jpeg_rgb(frame_jpeg(k)).value().bytes).first;
  return found->second;
}

ReferenceCapture capture_of(std::uint64_t k) {
  return ReferenceCapture{"Crash camera", "48 x 32", {model::NamedRoi{"a", "A", model::Roi{2, 2, 20, 10}, false}},
                          kWidth, kHeight, frame_jpeg(k)};
}

// What capture k names: its id is the k-th of the counting UUIDs the writer starts at k.
model::ReferenceAsset asset_of(std::uint64_t k) {
  model::ReferenceAsset asset;
  asset.id = "reference-" + platform::uuid_simple_hex(platform::SequenceUuidSource::nth(k));
  asset.frame_size = {kWidth, kHeight};
  asset.raw_image_relative_path = asset.id + "/reference_raw.jpg";
  asset.raw_image_sha256 = base::sha256_hex(frame_jpeg(k)).value();
  asset.annotated_image_relative_path = asset.id + "/reference_annotated.jpg";
  asset.metadata_relative_path = asset.id + "/reference_meta.json";
  return asset;
}

const std::set<std::string> kStoreReadCodes{"reference_read_failed", "reference_hash_mismatch",
                                            "reference_image_invalid", "reference_frame_mismatch"};

// ---- capture ----------------------------------------------------------------------------

struct CaptureCheck {
  platform::FileSystem& file_system;
  Path root;

  void acknowledged(const model::ReferenceAsset& asset, std::uint64_t k) {
    platform::SequenceUuidSource unused;
    platform::SystemClock clock;
    FileReferenceStore store(root, platform::DurablePorts{file_system, unused}, clock);
    auto loaded = load_reference_asset(store, asset);
    ASSERT_TRUE(loaded) << "acknowledged capture " << k << ": " << loaded.error().message;
    ASSERT_EQ(loaded->rgb, pixels_of(k)) << "acknowledged capture " << k << " has other pixels";
    auto meta = file_system.read_file(root / *asset.metadata_relative_path);
    ASSERT_TRUE(meta) << "acknowledged capture " << k << " lost its metadata";
    auto read_back = records::from_json_slice<model::ReferenceAsset>(*meta);
    ASSERT_TRUE(read_back && *read_back == asset) << "acknowledged capture " << k << " metadata: " << *meta;
  }
  void in_flight(std::uint64_t k) {
    platform::SequenceUuidSource unused;
    platform::SystemClock clock;
    FileReferenceStore store(root, platform::DurablePorts{file_system, unused}, clock);
    auto loaded = load_reference_asset(store, asset_of(k));
    if (loaded) {
      ASSERT_EQ(loaded->rgb, pixels_of(k)) << "capture " << k << " in flight loads another frame";
    } else {
      ASSERT_TRUE(kStoreReadCodes.contains(loaded.error().code)) << loaded.error().code << ": " << loaded.error().message;
    }
  }
};

// The writer: captures k = first, first + 1, … (at most `count`, 0 for no end), reporting
// "ack k {asset}" after each.
crash::ChildRound run_capture_round(const Path& root, std::uint64_t first, std::uint64_t count, int stop_step,
                                    std::optional<std::chrono::microseconds> kill_after) {
  return crash::run_child_round(
      [&](int out) {
        auto file_system = crash::stopping_file_system(stop_step);
        platform::SequenceUuidSource uuids(first);
        platform::SystemClock clock;
        FileReferenceStore store(root, platform::DurablePorts{*file_system, uuids}, clock);
        for (std::uint64_t k = first; count == 0 || k < first + count; ++k) {
          auto asset = create_reference_asset(capture_of(k), store);
          if (!asset) {
            crash::report(out, "fail " + asset.error().message);
            ::_exit(3);
          }
          crash::report(out, "ack " + std::to_string(k) + " " + records::to_json(*asset));
        }
      },
      kill_after);
}

class CaptureCrash : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::create_directory_durably(root, "references_root")); }

  // Takes the round's acknowledgements; checks the newest and the one in flight.
  void after_round(const crash::ChildRound& round) {
    for (const std::string& line : round.lines) {
      ASSERT_FALSE(line.starts_with("fail ")) << line;
      if (!line.starts_with("ack ")) continue;
      const std::size_t space = line.find(' ', 4);
      const std::uint64_t k = std::stoull(line.substr(4, space - 4));
      acknowledged[k] = records::from_json_slice<model::ReferenceAsset>(line.substr(space + 1)).value();
      next = k + 1;
    }
    CaptureCheck check{platform::posix_file_system(), root};
    if (!acknowledged.empty()) check.acknowledged(acknowledged.rbegin()->second, acknowledged.rbegin()->first);
    if (round.killed) check.in_flight(next);
    ++next;  // the one in flight is never captured again: its id is spent
  }
  void check_all() {
    CaptureCheck check{platform::posix_file_system(), root};
    for (const auto& [k, asset] : acknowledged) {
      check.acknowledged(asset, k);
      if (HasFatalFailure()) return;
    }
  }

  ScratchFolder scratch;
  Path root = scratch.path() / "references";
  std::map<std::uint64_t, model::ReferenceAsset> acknowledged;
  std::uint64_t next = 1;
};

TEST_F(CaptureCrash, SurvivesSigkillAtRandomMoments) {
  const std::uint64_t seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(seed));
  const auto started = Clock::now();
  const crash::ChildRound warm = run_capture_round(root, next, 5, 0, std::nullopt);
  ASSERT_TRUE(warm.finished);
  after_round(warm);
  next -= 1;  // nothing was in flight
  const auto per_capture = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started) / 5;
  crash::KillMoments moments(seed, per_capture, 20000);

  Budget budget(220, std::chrono::seconds(15));
  int kills = 0;
  while (budget.more(kills)) {
    const crash::ChildRound round = run_capture_round(root, next, 0, 0, moments.next());
    ASSERT_TRUE(round.killed);
    after_round(round);
    if (HasFatalFailure()) return;
    ++kills;
  }
  check_all();
  std::printf("reference capture crash loop: %d SIGKILLs at random moments (capture ~%lld us), %zu captures "
              "acknowledged%s\n",
              kills, static_cast<long long>(per_capture.count()), acknowledged.size(),
              budget.timed_out() ? ", stopped by the time bound" : "");
  EXPECT_GE(kills, 200);
}

TEST_F(CaptureCrash, SurvivesAStopAtEveryStep) {
  Budget budget(1000, std::chrono::seconds(15));
  int stops = 0;
  for (int step = 1; budget.more(stops); ++step) {
    const crash::ChildRound round = run_capture_round(root, next, 1, step, std::nullopt);
    after_round(round);
    if (HasFatalFailure()) return;
    if (round.finished) break;
    ASSERT_TRUE(round.killed) << "step " << step;
    ++stops;
  }
  check_all();
  std::printf("reference capture crash loop: %d stops, one at each step of a capture%s\n", stops,
              budget.timed_out() ? ", stopped by the time bound" : "");
  EXPECT_GT(stops, 10);
  EXPECT_FALSE(budget.timed_out());
}

class CapturePowerCut : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::create_directory_durably(model, root, "references_root")); }

  // Captures (at most `captures`) until the port stops at `step`, then a power cut and the
  // checks of the newest acknowledged capture and the one in flight.
  void capture_cut_at(int step, int captures) {
    platform::FaultInjectingFileSystem stopping(model);
    stopping.stop_at(std::nullopt, step);
    platform::SequenceUuidSource uuids(next);
    platform::SystemClock clock;
    FileReferenceStore store(root, platform::DurablePorts{stopping, uuids}, clock);
    bool in_flight = false;
    for (int i = 0; i < captures; ++i) {
      auto asset = create_reference_asset(capture_of(next), store);
      if (!asset) {
        in_flight = true;
        break;
      }
      acknowledged[next++] = *asset;
    }
    model.power_cut();
    CaptureCheck check{model, root};
    if (!acknowledged.empty()) check.acknowledged(acknowledged.rbegin()->second, acknowledged.rbegin()->first);
    if (in_flight) check.in_flight(next++);
    last_stopped = stopping.stopped();
  }
  void check_all() {
    CaptureCheck check{model, root};
    for (const auto& [k, asset] : acknowledged) {
      check.acknowledged(asset, k);
      if (HasFatalFailure()) return;
    }
  }

  platform::CrashModelFileSystem model;
  Path root = "/home/operator/.local/share/com.kestrum.studio/references";
  std::map<std::uint64_t, model::ReferenceAsset> acknowledged;
  std::uint64_t next = 1;
  bool last_stopped = false;
};

TEST_F(CapturePowerCut, AtEveryStepAndAtRandomSteps) {
  int cuts = 0;
  int steps = 0;
  for (int step = 1;; ++step) {
    capture_cut_at(step, 1);
    if (HasFatalFailure()) return;
    if (!last_stopped) break;
    ++cuts;
    steps = step;
  }
  EXPECT_GT(cuts, 10);

  const std::uint64_t seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(seed));
  std::mt19937_64 random(seed);
  Budget budget(300, std::chrono::seconds(15));
  int random_cuts = 0;
  while (budget.more(random_cuts)) {
    capture_cut_at(std::uniform_int_distribution<int>(1, 4 * (steps + 1))(random), 4);
    if (HasFatalFailure()) return;
    ++random_cuts;
  }
  check_all();
  std::printf("reference capture power cuts: %d at each step, %d at random steps, %zu captures acknowledged%s\n",
              cuts, random_cuts, acknowledged.size(), budget.timed_out() ? ", stopped by the time bound" : "");
  EXPECT_GE(random_cuts, 300);
}

// ---- portable copies ----------------------------------------------------------------------

constexpr std::string_view kDocumentKind = "crash_document";
constexpr std::size_t kReferences = 5;

std::string document_text(std::size_t index) { return "reference " + std::to_string(index) + "\n"; }

std::expected<std::size_t, std::string> read_document(platform::FileSystem& file_system, const Path& document) {
  auto text = file_system.read_file(document);
  if (!text) return std::unexpected("document unreadable: " + text.error().message);
  for (std::size_t i = 0; i < kReferences; ++i) {
    if (*text == document_text(i)) return i;
  }
  return std::unexpected("document torn: " + *text);
}

struct CopyWorld {
  Path root;
  Path folder;
  Path document;
  std::vector<model::ReferenceAsset> references;
};

enum class SaveEnd { saved, rolled_back };

// One save as a library makes it, recovery of the document and its copies first; every
// fourth save is rolled back instead of committed.
std::expected<std::pair<SaveEnd, std::size_t>, std::string> save_once(
    const platform::DurablePorts& ports, const CopyWorld& world, std::uint64_t n,
    const std::function<void()>& before_mirror, const std::function<void()>& after_mirror = [] {}) {
  if (auto recovered = platform::recover_interrupted_commit(ports, world.document, kDocumentKind); !recovered) {
    return std::unexpected(recovered.error().message);
  }
  auto current = read_document(ports.file_system, world.document);
  if (!current) return std::unexpected(current.error());
  std::optional<model::ReferenceAsset> reference = world.references[*current];
  if (auto recovered = recover_reference_mirrors(ports, reference, world.folder, world.root); !recovered) {
    return std::unexpected("recover: " + recovered.error().message);
  }
  if (auto restored = restore_reference_from_portable(ports, reference, world.folder, world.root); !restored) {
    return std::unexpected("restore: " + restored.error().message);
  }
  const std::size_t next = (*current + 1) % kReferences;
  before_mirror();
  auto stage = mirror_portable_reference(ports, world.references[next], world.folder, world.root);
  if (!stage) return std::unexpected("mirror: " + stage.error().message);
  after_mirror();
  if (n % 4 == 3) {
    stage->rollback();
    return std::pair{SaveEnd::rolled_back, *current};
  }
  if (auto committed = platform::commit_file_durably(ports, world.document, document_text(next), kDocumentKind);
      !committed) {
    return std::unexpected("document: " + committed.error().message);
  }
  stage->commit();
  return std::pair{SaveEnd::saved, next};
}

// References R0 … R4 in the store, the document naming R0 with its copy in place.
CopyWorld make_world(const platform::DurablePorts& ports, const Path& base) {
  CopyWorld world{base / "references", base / "recipes" / "Line A", base / "recipes" / "Line A" / "document.txt", {}};
  EXPECT_TRUE(platform::create_directory_durably(ports.file_system, world.root, "references_root"));
  EXPECT_TRUE(platform::create_directory_durably(ports.file_system, world.folder, "recipe_folder"));
  platform::SystemClock clock;
  FileReferenceStore store(world.root, ports, clock);
  for (std::size_t i = 0; i < kReferences; ++i) {
    world.references.push_back(create_reference_asset(capture_of(1000 + i), store).value());
  }
  EXPECT_TRUE(platform::commit_file_durably(ports, world.document, document_text(0), kDocumentKind));
  auto stage = mirror_portable_reference(ports, world.references[0], world.folder, world.root);
  EXPECT_TRUE(stage);
  if (stage) stage->commit();
  return world;
}

// What the parent knows of the document after a round.
struct Acknowledged {
  std::size_t document = 0;
  bool settled = true;     // the round ended on an acknowledgement: nothing begun after it
  bool in_flight = false;  // a save began after the last acknowledgement
};

struct CopyCheck {
  const platform::DurablePorts& ports;
  const CopyWorld& world;

  // Which reference's file some bytes are, for messages.
  std::string which(const std::optional<std::string>& bytes) {
    if (!bytes) return "no file";
    constexpr std::string_view kFiles[] = {"reference_raw.jpg", "reference_annotated.jpg", "reference_meta.json"};
    for (std::size_t i = 0; i < world.references.size(); ++i) {
      for (const std::string_view name : kFiles) {
        if (file(global(i, name)) == bytes) return "R" + std::to_string(i) + "'s " + std::string(name);
      }
    }
    return "no reference's file (" + std::to_string(bytes->size()) + " bytes)";
  }
  void expect_same(const Path& path, std::size_t index, std::string_view name, const char* what) {
    const auto bytes = file(path);
    ASSERT_TRUE(bytes == file(global(index, name)))
        << what << ": " << path << " is " << which(bytes) << ", not R" << index << "'s " << name;
  }

  std::optional<std::string> file(const Path& path) {
    auto bytes = ports.file_system.read_file(path);
    return bytes ? std::optional<std::string>(std::move(*bytes)) : std::nullopt;
  }
  Path global(std::size_t index, std::string_view name) {
    return world.root / world.references[index].id / std::string(name);
  }
  Path portable(std::string_view name) { return world.folder / "reference" / std::string(name); }

  void after_crash(const Acknowledged& known) {
    constexpr std::string_view kFiles[] = {"reference_raw.jpg", "reference_annotated.jpg", "reference_meta.json"};
    // The document's own recovery first (an acknowledged commit may stand in its recovery
    // backup after a power cut); the copy is not repaired yet.
    ASSERT_TRUE(platform::recover_interrupted_commit(ports, world.document, kDocumentKind));
    auto document = read_document(ports.file_system, world.document);
    ASSERT_TRUE(document) << document.error();
    if (known.settled) {
      // As acknowledged: the document and its whole copy, byte for byte.
      ASSERT_EQ(*document, known.document) << "an acknowledged save or rollback was lost";
      for (const std::string_view name : kFiles) {
        expect_same(portable(name), known.document, name, "the acknowledged copy");
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    const bool moved_on = known.in_flight && *document == (known.document + 1) % kReferences;
    ASSERT_TRUE(*document == known.document || moved_on)
        << "document R" << *document << ", acknowledged R" << known.document;
    std::optional<model::ReferenceAsset> reference = world.references[*document];
    auto recovered = recover_reference_mirrors(ports, reference, world.folder, world.root);
    ASSERT_TRUE(recovered) << recovered.error().message;
    auto restored = restore_reference_from_portable(ports, reference, world.folder, world.root);
    ASSERT_TRUE(restored) << restored.error().message;
    expect_same(portable("reference_raw.jpg"), *document, "reference_raw.jpg", "the document's raw image");
    for (const std::string_view name : kFiles) {
      if (::testing::Test::HasFatalFailure()) return;
      if (file(portable(name))) expect_same(portable(name), *document, name, "a portable file present");
    }
  }
};

// Reads a child's lines into what is known of the document.
Acknowledged learn(const std::vector<std::string>& lines, Acknowledged known) {
  known.settled = false;
  known.in_flight = false;
  if (lines.empty()) return known;
  for (const std::string& line : lines) {
    if (line == "saving") {
      known.in_flight = true;
      known.settled = false;
    } else if (line.starts_with("saved ") || line.starts_with("rolled_back ")) {
      known.document = std::stoul(line.substr(line.find(' ') + 1));
      known.in_flight = false;
      known.settled = true;
    }
  }
  return known;
}

crash::ChildRound run_copy_round(const CopyWorld& world, std::uint64_t first, std::uint64_t count,
                                 std::optional<std::chrono::microseconds> kill_after) {
  return crash::run_child_round(
      [&](int out) {
        const platform::DurablePorts ports{platform::posix_file_system(), platform::random_uuid_source()};
        for (std::uint64_t n = first; count == 0 || n < first + count; ++n) {
          auto saved = save_once(ports, world, n, [&] { crash::report(out, "saving"); });
          if (!saved) {
            crash::report(out, "fail " + saved.error());
            ::_exit(3);
          }
          crash::report(out, (saved->first == SaveEnd::saved ? "saved " : "rolled_back ") + std::to_string(saved->second));
        }
      },
      kill_after);
}

class CopyCrash : public ::testing::Test {
 protected:
  // Staging and backup folders that kills left in the document folder (never deleted at load).
  std::string leftovers() {
    std::size_t staging = 0, backups = 0;
    for (const auto& entry : fs::directory_iterator(world.folder)) {
      const std::string name = entry.path().filename().string();
      staging += name.starts_with(".reference.") && name.ends_with(".tmp");
      backups += name.starts_with(".reference.") && name.ends_with(".bak");
    }
    return std::to_string(staging) + " staging and " + std::to_string(backups) + " backup folders left";
  }
  // Clears what earlier rounds left, so each stop starts from one interrupted save only.
  void prune_leftovers() {
    for (const auto& entry : fs::directory_iterator(world.folder)) {
      if (entry.path().filename().string().starts_with(".reference.")) fs::remove_all(entry.path());
    }
  }
  void after_round(const crash::ChildRound& round) {
    for (const std::string& line : round.lines) ASSERT_FALSE(line.starts_with("fail ")) << line;
    known = learn(round.lines, known);
    CopyCheck{ports, world}.after_crash(known);
    // The parent's recovery leaves a consistent folder: the next round starts from it.
    auto document = read_document(ports.file_system, world.document);
    ASSERT_TRUE(document);
    known = Acknowledged{*document, false, false};
  }

  ScratchFolder scratch;
  platform::DurablePorts ports{platform::posix_file_system(), platform::random_uuid_source()};
  CopyWorld world = make_world(ports, scratch.path());
  Acknowledged known;
  std::uint64_t saves = 0;
};

TEST_F(CopyCrash, SurvivesSigkillAtRandomMoments) {
  const std::uint64_t seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(seed));
  const auto started = Clock::now();
  const crash::ChildRound warm = run_copy_round(world, saves, 8, std::nullopt);
  ASSERT_TRUE(warm.finished);
  saves += 8;
  after_round(warm);
  const auto per_save = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started) / 8;
  crash::KillMoments moments(seed, per_save, 20000);

  Budget budget(220, std::chrono::seconds(15));
  int kills = 0;
  while (budget.more(kills)) {
    // Each round starts its numbering anew, so the rollback turns fall at every place.
    const crash::ChildRound round = run_copy_round(world, saves++, 0, moments.next());
    ASSERT_TRUE(round.killed);
    after_round(round);
    if (HasFatalFailure()) return;
    ++kills;
  }
  std::printf("reference copy crash loop: %d SIGKILLs at random moments (save ~%lld us; %s)%s\n", kills,
              static_cast<long long>(per_save.count()), leftovers().c_str(),
              budget.timed_out() ? ", stopped by the time bound" : "");
  EXPECT_GE(kills, 200);
}

// The stops run in this process: once the port stops, no call reaches the disk any more, as
// if the writer had died there (a forked writer per step costs too much under the sanitizer).
TEST_F(CopyCrash, SurvivesAStopAtEveryStepOfASaveAndOfARollback) {
  Budget budget(5000, std::chrono::seconds(20));
  int stops = 0;
  int steps_of_save = 0;
  // Runs save n over a port that stops at `step` (or, with `after_mirror`, at the first call
  // after the mirror); answers what was acknowledged and whether the port stopped.
  auto save_stopped_at = [&](std::uint64_t n, int step, bool after_mirror) {
    platform::FaultInjectingFileSystem stopping(platform::posix_file_system());
    if (step > 0) stopping.stop_at(std::nullopt, step);
    bool began = false;
    auto saved = save_once(
        platform::DurablePorts{stopping, platform::random_uuid_source()}, world, n, [&] { began = true; },
        [&] {
          if (after_mirror) stopping.stop_at(std::nullopt, 1);
        });
    Acknowledged now{known.document, false, began};
    if (saved && (saved->first == SaveEnd::saved || !stopping.stopped())) now = Acknowledged{saved->second, true, false};
    steps_of_save = std::max(steps_of_save, static_cast<int>(stopping.log().size()));
    return std::pair{now, stopping.stopped()};
  };
  // A save (n = 0) and a rollback (n = 3), each first from a settled folder, then from one
  // that a stop just after the mirror left, so the stops land in a recovery with work to do.
  for (const bool interrupted : {false, true}) {
    for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{3}}) {
      for (int step = 1; budget.more(stops); ++step) {
        SCOPED_TRACE("save " + std::to_string(n) + (interrupted ? " after an interrupted one" : "") + ", stop at step " +
                     std::to_string(step));
        if (interrupted) {
          save_stopped_at(1, 0, true);
          // The document settles (its own recovery); its copy stays out of step.
          ASSERT_TRUE(platform::recover_interrupted_commit(ports, world.document, kDocumentKind));
          known = Acknowledged{read_document(ports.file_system, world.document).value(), false, false};
        }
        const auto [now, stopped] = save_stopped_at(n, step, false);
        known = now;
        CopyCheck{ports, world}.after_crash(known);
        if (HasFatalFailure()) return;
        known = Acknowledged{read_document(ports.file_system, world.document).value(), false, false};
        prune_leftovers();
        if (!stopped) break;
        ++stops;
      }
    }
  }
  std::printf("reference copy crash loop: %d stops, one at each step of a save and of a rollback (a save takes up "
              "to %d steps)%s\n",
              stops, steps_of_save, budget.timed_out() ? ", stopped by the time bound" : "");
  EXPECT_GT(stops, 40);
  EXPECT_FALSE(budget.timed_out());
}

TEST(CopyPowerCut, AtEveryStepAndAtRandomSteps) {
  platform::CrashModelFileSystem model;
  platform::SequenceUuidSource uuids;
  const platform::DurablePorts ports{model, uuids};
  const CopyWorld world = make_world(ports, "/home/operator/.local/share/com.kestrum.studio");
  Acknowledged known;

  // One save (number n) stopped at `step`, a power cut, then the checks; answers whether the
  // stop came before the save's last call.
  auto cut_at = [&](std::uint64_t n, int step, int recovery_step) {
    platform::FaultInjectingFileSystem stopping(model);
    stopping.stop_at(std::nullopt, step);
    bool began = false;
    auto saved = save_once(platform::DurablePorts{stopping, uuids}, world, n, [&] { began = true; });
    model.power_cut();
    if (recovery_step > 0) {
      // A second cut inside the recovery after the first.
      platform::FaultInjectingFileSystem recovering(model);
      recovering.stop_at(std::nullopt, recovery_step);
      std::optional<model::ReferenceAsset> reference;
      const platform::DurablePorts recovery_ports{recovering, uuids};
      if (platform::recover_interrupted_commit(recovery_ports, world.document, kDocumentKind)) {
        if (auto document = read_document(recovering, world.document)) {
          reference = world.references[*document];
          (void)recover_reference_mirrors(recovery_ports, reference, world.folder, world.root);
        }
      }
      model.power_cut();
    }
    Acknowledged now{known.document, false, began};
    // A rollback ignores its failures: it is acknowledged only when none of its calls failed.
    const bool acknowledged = saved && (saved->first == SaveEnd::saved || !stopping.stopped());
    if (acknowledged) now = Acknowledged{saved->second, recovery_step == 0, false};
    CopyCheck{ports, world}.after_crash(now);
    known = Acknowledged{read_document(model, world.document).value_or(0), false, false};
    return stopping.stopped();
  };

  int cuts = 0;
  int longest = 0;
  for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{3}}) {
    for (int step = 1;; ++step) {
      SCOPED_TRACE("save " + std::to_string(n) + ", cut at step " + std::to_string(step));
      const bool stopped = cut_at(n, step, 0);
      if (::testing::Test::HasFatalFailure()) return;
      if (!stopped) break;
      ++cuts;
      longest = std::max(longest, step);
    }
  }
  EXPECT_GT(cuts, 40);

  const std::uint64_t seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(seed));
  std::mt19937_64 random(seed);
  Budget budget(300, std::chrono::seconds(20));
  int random_cuts = 0;
  while (budget.more(random_cuts)) {
    const int step = std::uniform_int_distribution<int>(1, longest + 1)(random);
    const int recovery_step = std::uniform_int_distribution<int>(0, 40)(random);
    cut_at(static_cast<std::uint64_t>(random_cuts), step, recovery_step);
    if (::testing::Test::HasFatalFailure()) return;
    ++random_cuts;
  }
  std::printf("reference copy power cuts: %d at each step of a save and of a rollback, %d at random steps (with a "
              "second cut in the recovery after most)%s\n",
              cuts, random_cuts, budget.timed_out() ? ", stopped by the time bound" : "");
  EXPECT_GE(random_cuts, 300);
}

}  // namespace
}  // namespace kestrum::application
