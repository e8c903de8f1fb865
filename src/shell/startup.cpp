// Start-up order: context (own thread) -> data folder -> instance lock -> Pictures folder ->
// runtime -> roots and AppState -> dispatcher. Nothing after a failed step runs.
#include "shell/startup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/dispatch/fault_switches.hpp"
#include "camera_backend/backend_factory.hpp"
#include "platform/durable_directory.hpp"
#include "platform/xdg_paths.hpp"
#include "shell/development_server.hpp"
#include "shell/event_loop.hpp"
#include "shell/language_tag.hpp"

namespace kestrum::shell {
namespace {

// 8u << 20 is 8 × 1,048,576 = 8,388,608 bytes. The message for a failed thread start in
// build_context_on_thread spells this size out, so the two change together.
constexpr std::size_t kContextStackBytes = 8u << 20;

// Carries the result from the build thread to the joining one. An empty `context` is how the
// joiner sees that the build did not finish.
struct ContextBuild {
  std::optional<ApplicationContext> context;
};

// `data` is a ContextBuild on the stack of build_context_on_thread, which stays valid because that
// function joins this thread before it returns.
void* build_context(void* data) {
  auto* build = static_cast<ContextBuild*>(data);
  ApplicationContext context;
  context.assets = &embedded_asset_table();
  context.window_policy = window_policy(kWindowOrigin);
  context.served_policy = served_policy();
  if (!development_server().empty()) {
    context.development_server = std::string(development_server());
    context.development_policy = development_policy(kWindowOrigin, context.development_server);
  }
  // Set last, so a filled optional means that every field above has its value.
  build->context = std::move(context);
  return nullptr;
}

// Reads the link the kernel keeps for the running program, so neither the working directory nor
// argv[0] matters. The error_code overload turns a failure into a value instead of an exception.
std::expected<std::filesystem::path, app::FolderUnavailable> executable_dir() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(app::FolderUnavailable{"Unable to resolve the program path: " + error.message()});
  return self.parent_path();
}

// The one line of one_line_notice.
std::string held_lock_line(const std::filesystem::path& data_dir) {
  return std::string(kProductName) + ": another process holds the data folder '" + data_dir.string() +
         "'; this start ends and answers nothing.";
}

}  // namespace

HeldLockNotice one_line_notice() {
  return {[](const std::filesystem::path& data_dir) { std::fprintf(stderr, "%s\n", held_lock_line(data_dir).c_str()); },
          0};
}

// Order decides: for {"fr", "zh_CN", "en"}, "fr" is passed over and "zh_CN" ends the search before
// "en" is looked at.
DataFolderHeldTexts data_folder_held_texts(std::span<const std::string> languages) {
  for (const std::string& name : languages) {
    if (const auto language = language_of_tag(name)) {
      return *language == TextLanguage::chinese ? kDataFolderHeldChinese : kDataFolderHeldEnglish;
    }
  }
  return kDataFolderHeldEnglish;
}

// With LC_ALL="", LC_MESSAGES unset, LANG="de_DE.UTF-8" and LANGUAGE="de::en", the empty LC_ALL
// counts as unset, LANG gives the locale, and the answer is {"de", "en", "de_DE.UTF-8"}.
std::vector<std::string> message_languages(const std::function<std::optional<std::string>(std::string_view)>& read) {
  std::optional<std::string> locale;
  for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = read(name);
    if (locale && !locale->empty()) break;
    // Without this, an empty LANG, the last one read, would pass the test below and be pushed as
    // an empty language name.
    locale.reset();
  }
  if (!locale || *locale == "C" || *locale == "POSIX" || locale->starts_with("C.")) return {};
  std::vector<std::string> languages;
  if (auto list = read("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (std::string_view entry = rest.substr(0, colon); !entry.empty()) languages.emplace_back(entry);
      // For a list ending in a colon, such as "en:", substr(3) starts exactly at the end, which is
      // allowed and gives an empty rest.
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  languages.push_back(*locale);
  return languages;
}

// A failed lookup of "resources" counts as no such folder. A program in /usr/bin then gets
// /usr/share/kestrum-studio, which is returned without a check that it exists.
std::filesystem::path resource_dir_beside(const std::filesystem::path& program_dir) {
  std::error_code error;
  std::filesystem::path built = program_dir / "resources";
  if (std::filesystem::is_directory(built, error)) return built;
  return program_dir.parent_path() / "share" / "kestrum-studio";
}

std::expected<std::filesystem::path, app::FolderUnavailable> program_resource_dir() {
  auto dir = executable_dir();
  if (!dir) return std::unexpected(std::move(dir.error()));
  return resource_dir_beside(*dir);
}

// _Exit runs no destructors or atexit handlers, so it does not wait for other threads to be wound
// up.
void fail_fatally(const std::string& text) {
  std::fprintf(stderr, "error while running %s: %s\n", kProductName, text.c_str());
  std::fflush(stderr);
  std::_Exit(kExitFatal);
}

// Uses pthreads directly because std::thread offers no way to choose the stack size.
ApplicationContext build_context_on_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  ContextBuild build;
  pthread_t thread;
  if (pthread_create(&thread, &attributes, build_context, &build) != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::_Exit(kExitFatal);
  }
  pthread_attr_destroy(&attributes);
  // The join must come before `build` is read: it orders the thread's writes before the check
  // below.
  pthread_join(thread, nullptr);
  if (!build.context) {
    std::fprintf(stderr, "the application context failed during its creation\n");
    std::_Exit(kExitFatal);
  }
  return std::move(*build.context);
}

std::expected<std::unique_ptr<RunningApplication>, StartupError> setup_app(const HeldLockNotice& notice) {
  auto data_base = platform::user_data_dir();
  if (!data_base) return std::unexpected(StartupError{data_base.error().message});
  std::filesystem::path data_dir = *data_base / kApplicationIdentifier;
  auto created = platform::create_directory_durably(data_dir, "app_data_root");
  if (!created) return std::unexpected(StartupError{created.error().message});

  // The folder has to exist by now, and the lock is taken before AppState is created over the
  // roots inside it.
  auto locked = acquire_instance_lock(data_dir);
  if (!locked) return std::unexpected(StartupError{locked.error().message});
  if (std::holds_alternative<LockHeld>(*locked)) {
    // Calling an empty std::function would throw, so a notice without `tell` just ends the process
    // with its status.
    if (notice.tell) notice.tell(data_dir);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(notice.status);
  }
  auto running = std::make_unique<RunningApplication>();
  // Members are destroyed in reverse order of declaration: dispatcher, runtime, state, and the
  // lock last, so the folder stays locked until the state is gone.
  running->lock.emplace(std::move(std::get<InstanceLock>(*locked)));

  auto pictures = platform::user_pictures_dir();
  if (!pictures) return std::unexpected(StartupError{pictures.error().message});
  std::filesystem::path studio = *pictures / kProductName;
  app::StorageRoots roots{data_dir / "projects", data_dir / "recipes", data_dir / "references",
                          studio / "Batches", studio / "WorkflowRuns", *pictures};
  auto backend = camera_backend::make_camera_backend();
  if (!backend) return std::unexpected(StartupError{backend.error().message});
  // The runtime comes first: its engine jobs spread the reading of the Batches at start-up.
  unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  // hardware_concurrency may answer 0, hence the floor of 2: 0 or 1 core gives 2 and 2, 6 cores
  // give 4 and 6, 16 give 4 and 8.
  running->runtime = std::make_unique<app::CommandRuntime>(std::min(cores, 4u), std::min(cores, 8u));
  // Applied before AppState::create, which is already handed this runtime's engine jobs.
  app::apply_fault_switches(*running->runtime);
  auto state = app::AppState::create(std::move(roots), std::move(*backend), app::switched_app_ports(),
                                     running->runtime->engine_jobs());
  if (!state) return std::unexpected(StartupError{state.error().message});
  running->state = std::move(*state);

  app::ApplicationHandle handle;
  handle.resource_dir = program_resource_dir;
  // The folder resolved at start-up, never looked up again (AppState::pictures_dir).
  handle.pictures_dir = [state =
                             running->state.get()]() -> std::expected<std::filesystem::path, app::FolderUnavailable> {
    // The captured raw pointer stays good when `running` is moved to the caller, since the
    // AppState itself stays where it is on the heap.
    return state->pictures_dir;
  };
  handle.post_to_event_loop = [](std::function<void()> job) {
    post_to_event_loop(std::move(job));
    return true;
  };
  // Built last, since it dereferences both the state and the runtime.
  running->dispatcher =
      std::make_unique<app::Dispatcher>(*running->state, *running->runtime, std::move(handle));
  return running;
}

}  // namespace kestrum::shell
