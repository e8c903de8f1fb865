// Crash test of the recipe and project libraries. A writer saves recipes and projects revision
// after revision (creating a few) through the real stores and reports each answered save; it
// is killed with SIGKILL at random moments, stopped by the fault port at every step in turn,
// and, over the power-cut model, loses power at every step and at random ones (also inside the
// recovery after a cut). After each interruption a fresh store must list exactly the answered
// documents, each at its answered revision or the one in flight, none unreadable, and nothing
// more but a new document in flight; each loads, passes its content gate and holds the draft of
// its revision; no folder holds two backups of interrupted saves, and none keeps an old one
// after a later save. Nothing answered may be lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "application/library/file_project_store.hpp"
#include "application/library/file_recipe_store.hpp"
#include "application/library/project_documents.hpp"
#include "application/library/recipe_documents.hpp"
#include "application/references/create_reference_asset.hpp"
#include "application/references/file_reference_store.hpp"
#include "platform/crash/child_round.hpp"
#include "camera_backend/jpeg/forged_jpeg.hpp"
#include "domain/library/derive_project_mode.hpp"
#include "domain/library/normalize_recipe_draft.hpp"
#include "domain/support/valid_documents.hpp"
#include "platform/crash_model_file_system.hpp"
#include "platform/durable_directory.hpp"
#include "platform/durable_test_support.hpp"
#include "platform/fault_injecting_file_system.hpp"
#include "platform/posix_file_system.hpp"

namespace kestrum::application {
namespace {

using platform::FileSystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kDocumentsPerLibrary = 3;

// A sanitizer build runs the loops several times slower, on a machine it shares with other
// builds: there a loop that meets its time bound ends with the figures it reached, and a sweep
// visits every fourth step from a seeded start, so that runs together still reach every step.
// The plain build must reach the counts and visit every step.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kSweepStride = kSanitized ? 4 : 1;

int first_sweep_step(std::uint64_t round_seed) {
  return 1 + static_cast<int>(round_seed % kSweepStride);
}
const char* sweep_text() {
  return kSweepStride == 1 ? "at every step" : "at every fourth step";
}

enum class Kind { recipe, project };
const char* word(Kind kind) {
  return kind == Kind::recipe ? "recipe" : "project";
}
std::string name_of(Kind kind, int slot) {
  return std::string(kind == Kind::recipe ? "Crash recipe " : "Crash project ") + std::to_string(slot);
}
int slot_of(const std::string& name) {
  return std::stoi(name.substr(name.rfind(' ') + 1));
}

// The reference the documents of slot 0 name, and the references root it lives in, so that the
// portable copies go through every interruption too; set by each test's fixture.
struct SharedReference {
  std::optional<model::ReferenceAsset> asset;
  std::optional<platform::Path> root;
};
SharedReference g_reference;

// Captures the reference through the real reference store over `file_system`.
void capture_reference(FileSystem& file_system, platform::UuidSource& uuids, const platform::Clock& clock,
                       const platform::Path& root) {
  FileReferenceStore store(root, platform::DurablePorts{file_system, uuids}, clock);
  const model::Size frame = kestrum::testing::kValidFrame;
  const ReferenceCapture capture{"Synthetic camera", "640 x 480", {{"roi-1", "Left hole", {10, 10, 50, 50}, false}},
                                 frame.width, frame.height, kestrum::testing::gradient_jpeg(frame.width, frame.height)};
  auto asset = create_reference_asset(capture, store);
  ASSERT_TRUE(asset) << asset.error().message;
  g_reference = SharedReference{*asset, root};
}

LibraryFiles library_files(FileSystem& file_system, platform::UuidSource& uuids, const platform::Path& root,
                           std::function<void(const std::string&)> report) {
  return LibraryFiles{platform::DurablePorts{file_system, uuids}, root, g_reference.root, std::move(report)};
}

// The draft saved as revision `revision` of the document in `slot`, in its stored form.
model::RecipeDraft recipe_draft(int slot, std::uint64_t revision) {
  model::RecipeDraft draft = kestrum::testing::valid_recipe_draft();
  draft.inspection.reference = slot == 0 ? g_reference.asset : std::nullopt;
  draft.name = name_of(Kind::recipe, slot);
  draft.notes = "revision " + std::to_string(revision);
  draft.inspection.rois[0].rect.x = static_cast<std::uint32_t>(revision % 500);
  return draft;
}
model::ProjectDraft project_draft(int slot, std::uint64_t revision) {
  model::ProjectDraft draft = kestrum::testing::valid_project_draft();
  draft.reference = slot == 0 ? g_reference.asset : std::nullopt;
  draft.name = name_of(Kind::project, slot);
  draft.notes = "revision " + std::to_string(revision);
  draft.rois[0].rect.y = static_cast<std::uint32_t>(revision % 400);
  return draft;
}

// What the tester knows of one library: the answered revision of each document, and the save
// in flight when the writer died (a revision of a known id, or a new document of a slot).
struct Known {
  int slot = 0;
  std::uint64_t revision = 0;
};
struct InFlight {
  bool active = false;
  std::string id;  // empty: a new document
  int slot = 0;
  std::uint64_t revision = 0;
};
struct LibraryState {
  std::map<std::string, Known> documents;
  InFlight in_flight;
  // Backups seen in a folder, with the revision of the document beside them: gone after a later save.
  std::map<std::string, std::pair<std::string, std::uint64_t>> backups;
};

// One line of the writer's report: "try <kind> <id|-> <slot> <revision>" or "ack <kind> <id> <slot> <revision>".
void apply_line(const std::string& line, LibraryState states[2]) {
  std::istringstream in(line);
  std::string verb, kind, id;
  int slot = 0;
  std::uint64_t revision = 0;
  in >> verb >> kind >> id >> slot >> revision;
  LibraryState& state = states[kind == "recipe" ? 0 : 1];
  if (verb == "try") {
    state.in_flight = InFlight{true, id == "-" ? "" : id, slot, revision};
  } else if (verb == "ack") {
    state.documents[id] = Known{slot, revision};
    state.in_flight = InFlight{};
  }
}

// Which save the writer makes n-th: of which library, and whether it creates a document.
struct Operation {
  Kind kind;
  bool create;
};
// The mixed plan: the two libraries in turn, a creation every third save of each until it
// holds `kDocumentsPerLibrary` documents.
Operation mixed_plan(std::uint64_t n, const std::size_t (&present)[2]) {
  const Kind kind = n % 2 == 0 ? Kind::recipe : Kind::project;
  return {kind, present[n % 2] < kDocumentsPerLibrary && (n / 2) % 3 == 0};
}

// The writer's side: fresh stores over `file_system`, saving until `operations` are done (0: no
// end) or a save fails. `report` takes each line.
struct Writer {
  FileSystem& file_system;
  platform::UuidSource& uuids;
  const platform::Clock& clock;
  platform::Path recipes_root;
  platform::Path projects_root;

  using Plan = std::function<Operation(std::uint64_t n, const std::size_t (&present)[2])>;

  // Answers false when a save failed (the stopped port, a power cut), with the failure in `failure`.
  bool run(std::uint64_t first_operation, std::uint64_t operations,
           const std::function<void(const std::string&)>& report, std::string* failure = nullptr,
           const Plan& plan = mixed_plan) {
    auto quiet = [](const std::string&) {};
    auto recipes = std::make_shared<FileRecipeStore>(
        library_files(file_system, uuids, recipes_root, quiet));
    auto projects = std::make_shared<FileProjectStore>(
        library_files(file_system, uuids, projects_root, quiet));
    RecipeLibrary recipe_library{"1.0.4", recipes, &clock, &uuids};
    ProjectLibrary project_library{projects, &clock, &uuids};
    for (std::uint64_t n = first_operation; operations == 0 || n < first_operation + operations; ++n) {
      // What is in the library now, as the panels would see it.
      std::map<std::string, Known> present[2];
      auto recipe_list = recipes->list();
      if (!recipe_list) return fail(failure, recipe_list.error().message);
      for (const auto& s : *recipe_list) {
        // Only a stopped port makes an entry unreadable here (the checks allow none).
        if (s.unreadable) return fail(failure, "unreadable " + s.name);
        present[0][s.recipe_id] = Known{slot_of(s.name), s.revision};
      }
      auto project_list = projects->list();
      if (!project_list) return fail(failure, project_list.error().message);
      for (const auto& s : *project_list) {
        if (s.unreadable) return fail(failure, "unreadable " + s.name);
        present[1][s.project_id] = Known{slot_of(s.name), s.revision};
      }

      const std::size_t counts[2] = {present[0].size(), present[1].size()};
      const Operation op = plan(n, counts);
      const auto& documents = present[op.kind == Kind::recipe ? 0 : 1];
      const bool create = op.create || documents.empty();
      std::string id = "-";
      int slot = 0;
      std::uint64_t revision = 1;
      if (create) {
        for (const auto& [_, known] : documents) slot = std::max(slot, known.slot + 1);
      } else {
        auto it = documents.begin();
        std::advance(it, static_cast<long>((n / 2) % documents.size()));
        id = it->first;
        slot = it->second.slot;
        revision = it->second.revision + 1;
      }
      const std::string what = std::string(word(op.kind)) + " ";
      report("try " + what + id + " " + std::to_string(slot) + " " + std::to_string(revision));
      std::optional<std::string> expected_id = create ? std::nullopt : std::optional(id);
      std::optional<std::uint64_t> expected = create ? std::nullopt : std::optional(revision - 1);
      std::string saved_id;
      if (op.kind == Kind::recipe) {
        auto saved = save_recipe_document(recipe_library, {expected_id, expected, recipe_draft(slot, revision)});
        if (!saved) return fail(failure, saved.error().code + " " + saved.error().message);
        saved_id = saved->recipe_id;
      } else {
        auto saved = save_project_document(project_library, {expected_id, expected, project_draft(slot, revision)});
        if (!saved) return fail(failure, saved.error().code + " " + saved.error().message);
        saved_id = saved->project_id;
      }
      report("ack " + what + saved_id + " " + std::to_string(slot) + " " + std::to_string(revision));
    }
    return true;
  }

  static bool fail(std::string* failure, const std::string& message) {
    if (failure) *failure = message;
    return false;
  }
};

// The saves of one every-step round: an update of each library (each beside a stale backup),
// then a creation in each.
Operation every_step_plan(std::uint64_t n, const std::size_t (&)[2]) {
  constexpr Operation kRound[] = {
      {Kind::recipe, false}, {Kind::project, false}, {Kind::recipe, true}, {Kind::project, true}};
  return kRound[n % 4];
}

// Checks the rule after an interruption and takes what the disk now holds as known.
class Checker {
 public:
  Checker(FileSystem& file_system, platform::Path recipes_root, platform::Path projects_root)
      : file_system_(file_system), roots_{std::move(recipes_root), std::move(projects_root)} {}

  void check(LibraryState states[2]) {
    for (Kind kind : {Kind::recipe, Kind::project}) {
      check_library(kind, states[kind == Kind::recipe ? 0 : 1]);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  int in_flight_found = 0;  // interruptions after which the unanswered save was found in place

 private:
  void check_library(Kind kind, LibraryState& state) {
    SCOPED_TRACE(word(kind));
    std::vector<std::string> lines;
    auto keep = [&](const std::string& line) { lines.push_back(line); };
    platform::SequenceUuidSource uuids;
    const platform::Path& root = roots_[kind == Kind::recipe ? 0 : 1];
    const LibraryFiles files = library_files(file_system_, uuids, root, keep);

    std::map<std::string, std::pair<std::string, std::uint64_t>> listed;  // id -> name, revision
    if (kind == Kind::recipe) {
      auto store = std::make_shared<FileRecipeStore>(files);
      auto list = store->list();
      ASSERT_TRUE(list) << list.error().message;
      for (const auto& s : *list) {
        ASSERT_FALSE(s.unreadable) << s.recipe_id << (lines.empty() ? "" : ": " + lines[0]);
        listed[s.recipe_id] = {s.name, s.revision};
      }
      RecipeLibrary library{"1.0.4", store};
      for (const auto& [id, entry] : listed) {
        auto loaded = load_recipe_document(library, id);
        ASSERT_TRUE(loaded) << id << ": " << loaded.error().message;
        auto expected = domain::normalize_recipe_draft(recipe_draft(slot_of(entry.first), loaded->revision));
        ASSERT_TRUE(expected);
        ASSERT_EQ(loaded->draft, *expected) << id << " does not hold the draft of revision " << loaded->revision;
      }
    } else {
      auto store = std::make_shared<FileProjectStore>(files);
      auto list = store->list();
      ASSERT_TRUE(list) << list.error().message;
      for (const auto& s : *list) {
        ASSERT_FALSE(s.unreadable) << s.project_id << (lines.empty() ? "" : ": " + lines[0]);
        listed[s.project_id] = {s.name, s.revision};
      }
      ProjectLibrary library{store};
      for (const auto& [id, entry] : listed) {
        auto loaded = load_project_document(library, id);
        ASSERT_TRUE(loaded) << id << ": " << loaded.error().message;
        ASSERT_EQ(loaded->draft, domain::derive_project_mode(project_draft(slot_of(entry.first), loaded->revision)))
            << id << " does not hold the draft of revision " << loaded->revision;
      }
    }
    ASSERT_TRUE(lines.empty()) << lines[0];

    const InFlight& flight = state.in_flight;
    for (const auto& [id, known] : state.documents) {
      auto found = listed.find(id);
      ASSERT_NE(found, listed.end()) << "answered " << id << " at revision " << known.revision << " is lost";
      const std::uint64_t revision = found->second.second;
      const bool next = flight.active && flight.id == id && revision == flight.revision;
      ASSERT_TRUE(revision == known.revision || next)
          << id << " found at revision " << revision << ", answered " << known.revision;
      if (next) ++in_flight_found;
    }
    for (const auto& [id, entry] : listed) {
      if (state.documents.contains(id)) continue;
      const bool new_in_flight =
          flight.active && flight.id.empty() && slot_of(entry.first) == flight.slot && entry.second == 1;
      ASSERT_TRUE(new_in_flight) << "an extra document " << id << " (" << entry.first << ")";
      ++in_flight_found;
    }
    // From now on the disk is what is known.
    state.documents.clear();
    for (const auto& [id, entry] : listed) state.documents[id] = Known{slot_of(entry.first), entry.second};
    state.in_flight = InFlight{};
    check_backups(kind, root, state);
  }

  void check_backups(Kind kind, const platform::Path& root, LibraryState& state) {
    auto folders = file_system_.list_directory(root);
    if (!folders) return;  // no root yet
    for (const auto& folder : *folders) {
      auto entries = file_system_.list_directory(root / folder.name);
      if (!entries) continue;
      std::vector<std::string> backups;
      for (const auto& entry : *entries) {
        if (platform::is_document_backup_name(entry.name, word(kind))) backups.push_back(entry.name);
      }
      ASSERT_LE(backups.size(), 1u) << "folder " << folder.name << " holds two backups";
      const std::string key = (root / folder.name).string();
      auto seen = state.backups.find(key);
      if (seen != state.backups.end()) {
        const bool same = !backups.empty() && backups[0] == seen->second.first;
        const std::uint64_t now = revision_in(kind, root / folder.name);
        ASSERT_FALSE(same && now > seen->second.second)
            << "folder " << folder.name << " kept backup " << seen->second.first << " after a later save";
        state.backups.erase(seen);
      }
      if (!backups.empty()) state.backups[key] = {backups[0], revision_in(kind, root / folder.name)};
    }
  }

  std::uint64_t revision_in(Kind kind, const platform::Path& folder) {
    auto text = file_system_.read_file(folder / (kind == Kind::recipe ? "recipe.json" : "project.json"));
    if (!text) return 0;
    const std::string key = "\"revision\": ";
    const auto at = text->find(key);
    return at == std::string::npos ? 0 : std::strtoull(text->c_str() + at + key.size(), nullptr, 10);
  }

  FileSystem& file_system_;
  platform::Path roots_[2];
};

// ---- Forked writers on the real file system ---------------------------------------------------

struct Round {
  std::vector<std::string> lines;
  bool killed = false;
  bool finished = false;
  std::string failure;
};

Round run_child(const std::function<void(int)>& body, std::optional<std::chrono::microseconds> kill_after) {
  auto child = crash::run_child_round(body, kill_after);
  Round round{std::move(child.lines), child.killed, child.finished, {}};
  for (const std::string& line : round.lines) {
    if (line.starts_with("fail ")) round.failure = line.substr(5);
  }
  return round;
}

// A killed process loses nothing the kernel already took, so these rounds need no disk under
// them: memory-backed storage keeps each save (and so each kill) cheap. Power cuts are the
// model's business below.
class ShmDir {
 public:
  ShmDir() {
    const bool shm = ::access("/dev/shm", W_OK) == 0;
    std::string pattern =
        (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) / "kestrum-library-crash-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ShmDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ShmDir(const ShmDir&) = delete;
  ShmDir& operator=(const ShmDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class LibraryCrash : public ::testing::Test {
 protected:
  // The writer of a child: the real file system behind the fault port, killed at the port's
  // `stop_step`-th call when one is given.
  std::function<void(int)> child_writer(std::uint64_t first, std::uint64_t operations, int stop_step,
                                        Writer::Plan plan = mixed_plan) {
    return [=, this](int out) {
      platform::FaultInjectingFileSystem file_system(platform::posix_file_system());
      if (stop_step > 0) {
        file_system.stop_at(std::nullopt, stop_step);
        file_system.set_on_stop([] { ::raise(SIGKILL); });
      }
      Writer writer{file_system, platform::random_uuid_source(), platform::system_clock(), recipes_root, projects_root};
      std::string failure;
      const auto report = [out](const std::string& line) { crash::report(out, line); };
      if (!writer.run(first, operations, report, &failure, plan)) {
        report("fail " + failure);
        ::_exit(3);
      }
    };
  }

  void SetUp() override {
    capture_reference(platform::posix_file_system(), platform::random_uuid_source(), platform::system_clock(),
                      temp.path() / "references");
  }
  void TearDown() override { g_reference = SharedReference{}; }

  void take(const Round& round) {
    for (const auto& line : round.lines) apply_line(line, states);
  }
  bool save_directly(FileSystem& file_system, std::uint64_t first, std::uint64_t operations,
                     const Writer::Plan& plan = mixed_plan) {
    Writer writer{file_system, platform::random_uuid_source(), platform::system_clock(), recipes_root, projects_root};
    return writer.run(
        first, operations, [&](const std::string& line) { apply_line(line, states); }, nullptr, plan);
  }

  // One recipe and one project, each just saved with the removal of its backup failing: a
  // stale backup beside each document, which the next save must remove before it can leave a
  // second one.
  void reset_to_stale_backups() {
    std::filesystem::remove_all(recipes_root);
    std::filesystem::remove_all(projects_root);
    states[0] = LibraryState{};
    states[1] = LibraryState{};
    ASSERT_TRUE(save_directly(platform::posix_file_system(), 0, 2));
    platform::FaultInjectingFileSystem failing(platform::posix_file_system());
    for (int nth : {1, 2}) {  // the backup removal of each of the two saves
      failing.add_fault(
          {platform::FsOperation::unlink, ".bak", nth, platform::FaultAction::fail, platform::io_error_from_errno(5)});
    }
    ASSERT_TRUE(save_directly(failing, 0, 2, every_step_plan));
  }

  ShmDir temp;
  platform::Path recipes_root = temp.path() / "recipes";
  platform::Path projects_root = temp.path() / "projects";
  LibraryState states[2];
  Checker checker{platform::posix_file_system(), recipes_root, projects_root};
};

TEST_F(LibraryCrash, SigkillAtRandomMoments) {
  const std::uint64_t round_seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(round_seed));
  std::mt19937_64 random(round_seed);
  const auto deadline = Clock::now() + std::chrono::seconds(25);

  // Warm the library and time one save: the kills fall within a few saves of the start.
  constexpr int kWarm = 12;
  const auto started = Clock::now();
  ASSERT_TRUE(save_directly(platform::posix_file_system(), 0, kWarm));
  const auto per_save = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started) / kWarm;
  const auto window = std::clamp<std::int64_t>(per_save.count() * 6, 2000, 40000);

  constexpr int kKills = 600;
  std::uint64_t operation = kWarm;
  int kills = 0;
  for (; kills < kKills && Clock::now() < deadline; ++kills) {
    const std::chrono::microseconds delay(std::uniform_int_distribution<std::int64_t>(0, window)(random));
    const Round round = run_child(child_writer(operation, 0, 0), delay);
    ASSERT_TRUE(round.failure.empty()) << round.failure;
    ASSERT_TRUE(round.killed);
    take(round);
    operation += round.lines.size() / 2 + 1;
    checker.check(states);
    if (HasFatalFailure()) return;
  }
  std::printf(
      "library crash test: %d SIGKILLs at random moments survived (a save ~%lld us); %d found the "
      "unanswered save in place\n",
      kills, static_cast<long long>(per_save.count()), checker.in_flight_found);
  if (!kSanitized) {
    EXPECT_GE(kills, 400) << "too few kills before the time bound";
  }
}

TEST_F(LibraryCrash, AStopAtEveryStepOfAnUpdateAndACreationOfEachLibrary) {
  const std::uint64_t round_seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(round_seed));
  const auto deadline = Clock::now() + std::chrono::seconds(25);
  int stops = 0;
  int step = first_sweep_step(round_seed);
  bool finished = false;
  for (; !finished && Clock::now() < deadline; step += kSweepStride) {
    reset_to_stale_backups();
    if (HasFatalFailure()) return;
    checker.check(states);  // takes note of the stale backups
    const Round round = run_child(child_writer(0, 4, step, every_step_plan), std::nullopt);
    ASSERT_TRUE(round.failure.empty()) << "step " << step << ": " << round.failure;
    take(round);
    checker.check(states);
    if (HasFatalFailure()) return;
    finished = round.finished;
    if (!finished) {
      ASSERT_TRUE(round.killed) << "step " << step;
      ++stops;
    }
  }
  std::printf("library crash test: %d stops survived, %s up to step %d%s\n", stops, sweep_text(),
              step - kSweepStride, finished ? ", the last" : " (the time bound came first)");
  if (!kSanitized) {
    EXPECT_TRUE(finished) << "the time bound came before the last step (" << stops << " stops)";
    EXPECT_GT(stops, 100) << "four saves make more calls than that";
  }
}

// ---- Power cuts over the model ------------------------------------------------------------------

class LibraryPowerCut : public ::testing::Test {
 protected:
  void SetUp() override { fresh_disk(); }
  void TearDown() override { g_reference = SharedReference{}; }

  void fresh_disk() {
    model = std::make_unique<platform::CrashModelFileSystem>();
    for (const char* folder : {"/home", "/home/operator", "/home/operator/data"}) {
      ASSERT_TRUE(model->mkdir(folder));
      ASSERT_TRUE(model->sync_directory(platform::Path(folder).parent_path()));
    }
    capture_reference(*model, uuids, clock, "/home/operator/data/references");
    checker = std::make_unique<Checker>(*model, recipes_root, projects_root);
    states[0] = LibraryState{};
    states[1] = LibraryState{};
  }

  // Saves through `port` until it stops (or `most` are done); what was answered before counts.
  void saves(FileSystem& port, std::uint64_t first, std::uint64_t most, const Writer::Plan& plan = mixed_plan) {
    Writer writer{port, uuids, clock, recipes_root, projects_root};
    (void)writer.run(
        first, most, [&](const std::string& line) { apply_line(line, states); }, nullptr, plan);
  }

  void reset_to_stale_backups() {
    fresh_disk();
    saves(*model, 0, 2);
    platform::FaultInjectingFileSystem failing(*model);
    for (int nth : {1, 2}) {  // the backup removal of each of the two saves
      failing.add_fault(
          {platform::FsOperation::unlink, ".bak", nth, platform::FaultAction::fail, platform::io_error_from_errno(5)});
    }
    saves(failing, 0, 2, every_step_plan);
  }

  std::unique_ptr<platform::CrashModelFileSystem> model;
  std::unique_ptr<Checker> checker;
  platform::SequenceUuidSource uuids;
  platform::FixedClock clock{1'700'000'000'000};
  platform::Path recipes_root = "/home/operator/data/recipes";
  platform::Path projects_root = "/home/operator/data/projects";
  LibraryState states[2];
};

TEST_F(LibraryPowerCut, AtEveryStepOfAnUpdateAndACreationOfEachLibrary) {
  const std::uint64_t round_seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(round_seed));
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  int cuts = 0;
  int step = first_sweep_step(round_seed);
  bool finished = false;
  for (; !finished && Clock::now() < deadline; step += kSweepStride) {
    reset_to_stale_backups();
    if (HasFatalFailure()) return;
    checker->check(states);
    platform::FaultInjectingFileSystem stopping(*model);
    stopping.stop_at(std::nullopt, step);
    saves(stopping, 0, 4, every_step_plan);
    finished = !stopping.stopped();
    model->power_cut();
    checker->check(states);
    if (HasFatalFailure()) return;
    if (!finished) ++cuts;
  }
  std::printf("library crash test: %d power cuts survived, %s up to step %d%s\n", cuts, sweep_text(),
              step - kSweepStride, finished ? ", the last" : " (the time bound came first)");
  if (!kSanitized) {
    EXPECT_TRUE(finished) << "the time bound came before the last step (" << cuts << " cuts)";
    EXPECT_GT(cuts, 100);
  }
}

TEST_F(LibraryPowerCut, AtRandomStepsWithASecondCutInTheRecoveryAfterIt) {
  const std::uint64_t round_seed = crash::crash_seed();
  SCOPED_TRACE("KESTRUM_CRASH_SEED=" + std::to_string(round_seed));
  std::mt19937_64 random(round_seed);
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  saves(*model, 0, 12);
  std::uint64_t operation = 12;
  constexpr int kCuts = 800;
  int cuts = 0;
  for (; cuts < kCuts && Clock::now() < deadline; ++cuts) {
    platform::FaultInjectingFileSystem stopping(*model);
    stopping.stop_at(std::nullopt, std::uniform_int_distribution<int>(1, 200)(random));
    saves(stopping, operation, 0);
    operation += 7;
    model->power_cut();
    // A second cut while the next listing repairs what the first left.
    platform::FaultInjectingFileSystem recovering(*model);
    recovering.stop_at(std::nullopt, std::uniform_int_distribution<int>(1, 40)(random));
    auto quiet = [](const std::string&) {};
    (void)FileRecipeStore(library_files(recovering, uuids, recipes_root, quiet)).list();
    (void)FileProjectStore(library_files(recovering, uuids, projects_root, quiet)).list();
    model->power_cut();
    checker->check(states);
    if (HasFatalFailure()) return;
  }
  std::printf(
      "library crash test: %d power cuts at random steps survived, each with a second cut in the recovery "
      "after it; %d found the unanswered save in place\n",
      cuts, checker->in_flight_found);
  if (!kSanitized) {
    EXPECT_GE(cuts, 300) << "too few cuts before the time bound";
  }
}

}  // namespace
}  // namespace kestrum::application
