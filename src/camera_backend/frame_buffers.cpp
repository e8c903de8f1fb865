// The store of spare frame buffers behind share_frame_buffer.
#include "camera_backend/frame_buffers.hpp"

#include <memory>
#include <mutex>

namespace kestrum::camera_backend {
namespace {

struct Spares {
  Spares() { kept.reserve(kKeptFrameBuffers); }  // so that giving one back never allocates
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> kept;
};

// Never destroyed: a frame may be let go by a static destructor at exit.
Spares& spares() {
  static Spares* const store = new Spares;
  return *store;
}

}  // namespace

SharedBytes share_frame_buffer(std::vector<std::uint8_t> bytes) {
  // Made mutable and viewed as const, as share_bytes does, so take_bytes still applies; a
  // buffer it took leaves an empty vector behind, which is not kept.
  return SharedBytes(new std::vector<std::uint8_t>(std::move(bytes)), [](const std::vector<std::uint8_t>* shared) {
    std::unique_ptr<std::vector<std::uint8_t>> owned(const_cast<std::vector<std::uint8_t>*>(shared));
    if (owned->capacity() == 0) return;
    Spares& store = spares();
    std::lock_guard lock(store.mutex);
    if (store.kept.size() < kKeptFrameBuffers) store.kept.push_back(std::move(*owned));
  });
}

std::vector<std::uint8_t> spare_frame_buffer() {
  Spares& store = spares();
  std::lock_guard lock(store.mutex);
  if (store.kept.empty()) return {};
  std::vector<std::uint8_t> spare = std::move(store.kept.back());
  store.kept.pop_back();
  return spare;
}

}  // namespace kestrum::camera_backend
