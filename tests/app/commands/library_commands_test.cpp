// The recipe and project commands in process: save_recipe holds the preview state lock for the
// whole save, so a source or control change made meanwhile waits for the recipe to be written
// (a store that blocks shows it); the library answers pass their code and message through.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "app/commands/in_process_commands.hpp"
#include "application/library/recipe_store.hpp"
#include "domain/support/valid_documents.hpp"
#include "records/recipe.hpp"

namespace kestrum::app {
namespace {

// A recipe store whose save waits until the test lets it go.
class BlockingRecipeStore final : public application::RecipeStore {
 public:
  std::expected<std::vector<model::RecipeSummary>, model::CommandError> list() override { return {}; }
  std::expected<model::RecipeDocument, model::CommandError> load(std::string_view) override {
    return std::unexpected(model::CommandError{"recipe_not_found", "none"});
  }
  std::expected<void, model::CommandError> save(const model::RecipeDocument&, std::optional<std::uint64_t>) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    return {};
  }
  bool wait_until_entered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

class LibraryCommandsTest : public testing::InProcessCommands {
 protected:
  // Dispatches without waiting for the answer.
  std::future<CommandAnswer> dispatch(std::string_view name, std::string body) {
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    auto future = promise->get_future();
    EXPECT_TRUE(dispatcher_->invoke_handler(name, body, [promise](CommandAnswer a) {
      promise->set_value(std::move(a));
    })) << name;
    return future;
  }
};

TEST_F(LibraryCommandsTest, AControlChangeWaitsForTheSaveThatHoldsThePreviewLock) {
  auto store = std::make_shared<BlockingRecipeStore>();
  state_->recipe_library->store = store;
  start();
  model::RecipeSaveRequest request{std::nullopt, std::nullopt, kestrum::testing::valid_recipe_draft()};
  request.draft.inspection.reference.reset();
  auto saved = dispatch("save_recipe", R"({"request":)" + records::to_json(request) + "}");
  ASSERT_TRUE(store->wait_until_entered());

  PreviewSource& preview = *state_->preview;
  auto change =
      std::async(std::launch::async, [&] { return preview.state->begin_source_change(*preview.evidence, false); });
  EXPECT_EQ(change.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "the change must wait for the save";
  store->release();
  ASSERT_EQ(saved.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const CommandAnswer answer = saved.get();
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
  EXPECT_EQ(change.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(change.get(), 1u);
}

}  // namespace
}  // namespace kestrum::app
