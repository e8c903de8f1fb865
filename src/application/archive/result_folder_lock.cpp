#include "application/archive/result_folder_lock.hpp"

#include <string>
#include <unordered_map>

namespace kestrum::application {
namespace {

// A folder's mutex lives while someone holds or waits for it; the map keeps only weak
// references, and dead ones are dropped as the map is used, so it does not grow with every
// report folder ever written.
std::shared_ptr<std::recursive_mutex> mutex_of(const platform::Path& folder) {
  static std::mutex registry_mutex;
  static std::unordered_map<std::string, std::weak_ptr<std::recursive_mutex>> registry;
  std::string key = folder.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  const std::lock_guard lock(registry_mutex);
  std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
  auto& slot = registry[key];
  auto mutex = slot.lock();
  if (!mutex) {
    mutex = std::make_shared<std::recursive_mutex>();
    slot = mutex;
  }
  return mutex;
}

}  // namespace

ResultFolderLock::ResultFolderLock(const platform::Path& folder) : mutex_(mutex_of(folder)), held_(*mutex_) {}

}  // namespace kestrum::application
