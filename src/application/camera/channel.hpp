// A bounded first-in-first-out channel between threads, with a receive that waits at most a
// given time and tells a time-out apart from a sending side that is gone. The texts of those
// two outcomes are part of the camera's timeout messages.
//
// Usage: auto [tx, rx] = make_channel<int>(8);
//        tx.try_send(1);  auto got = rx.receive_for(2s);  // value, timed_out or disconnected
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace kestrum::application {

inline constexpr const char* kChannelTimedOut = "timed out waiting on channel";
inline constexpr const char* kChannelDisconnected = "channel is empty and sending half is closed";

// timed_out means a sender still exists and a value may yet come; disconnected means none can.
enum class ReceiveFailure { timed_out, disconnected };

inline const char* receive_failure_text(ReceiveFailure failure) {
  return failure == ReceiveFailure::timed_out ? kChannelTimedOut : kChannelDisconnected;
}

enum class SendResult { sent, full, disconnected };

namespace detail {
// State shared by both ends and guarded by the mutex. One condition variable serves waiting
// senders and the waiting receiver alike, hence notify_all: a single wake-up could reach the wrong
// side.
template <typename T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<T> items;
  std::size_t capacity = 1;
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <typename T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  // Delegates to the counting constructor, so each copy is one more live sender.
  Sender(const Sender& other) : Sender(other.core_) {}
  // Takes over the source's place in the count; the emptied source then releases nothing.
  Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
  // The parameter is already a counted copy or a moved sender. After the swap it holds the old
  // channel and leaves it when destroyed.
  Sender& operator=(Sender other) noexcept {
    std::swap(core_, other.core_);
    return *this;
  }
  ~Sender() { reset(); }

  explicit operator bool() const { return core_ != nullptr; }

  void reset() {
    if (!core_) return;
    {
      std::lock_guard lock(core_->mutex);
      --core_->senders;
    }
    // Wakes a receiver in receive_for, which would otherwise sit out its full limit after the last
    // sender has gone. The core is let go last, since the mutex and condition variable live in it.
    core_->changed.notify_all();
    core_.reset();
  }

  // Never waits for room. A value that is not sent is destroyed, not handed back.
  SendResult try_send(T value) {
    if (!core_) return SendResult::disconnected;
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->receiver_alive) return SendResult::disconnected;
      if (core_->items.size() >= core_->capacity) return SendResult::full;
      core_->items.push_back(std::move(value));
    }
    core_->changed.notify_all();
    return SendResult::sent;
  }

  // Waits at most `limit` for room.
  template <typename Rep, typename Period>
  SendResult send_for(T value, std::chrono::duration<Rep, Period> limit) {
    if (!core_) return SendResult::disconnected;
    {
      std::unique_lock lock(core_->mutex);
      // A receiver that goes away also ends the wait, and is checked first below, so a full queue
      // without a receiver reports disconnected.
      core_->changed.wait_for(lock, limit, [&] { return !core_->receiver_alive || core_->items.size() < core_->capacity; });
      if (!core_->receiver_alive) return SendResult::disconnected;
      if (core_->items.size() >= core_->capacity) return SendResult::full;
      core_->items.push_back(std::move(value));
    }
    core_->changed.notify_all();
    return SendResult::sent;
  }

 private:
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <typename T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    // Closes the channel held so far; without this its senders would go on queueing for a receiver
    // that no longer exists.
    reset();
    core_ = std::move(other.core_);
    return *this;
  }
  ~Receiver() { reset(); }

  void reset() {
    if (!core_) return;
    {
      std::lock_guard lock(core_->mutex);
      core_->receiver_alive = false;
      // Unread values are destroyed now, not when the last sender goes. This happens under the
      // mutex, so a queued value must not own an end of this same channel.
      core_->items.clear();
    }
    core_->changed.notify_all();
    core_.reset();
  }

  // A closed channel counts as empty.
  std::optional<T> try_receive() {
    if (!core_) return std::nullopt;
    std::optional<T> value;
    {
      std::lock_guard lock(core_->mutex);
      if (core_->items.empty()) return std::nullopt;
      value.emplace(std::move(core_->items.front()));
      core_->items.pop_front();
    }
    // The freed place may be what a send_for is waiting for.
    core_->changed.notify_all();
    return value;
  }

  template <typename Rep, typename Period>
  std::variant<T, ReceiveFailure> receive_for(std::chrono::duration<Rep, Period> limit) {
    if (!core_) return ReceiveFailure::disconnected;
    std::unique_lock lock(core_->mutex);
    const bool ready =
        core_->changed.wait_for(lock, limit, [&] { return !core_->items.empty() || core_->senders == 0; });
    // The queue is looked at before the senders, so values sent before the last sender left are
    // still delivered. With an empty queue, a true predicate can only mean that no sender remains.
    if (!core_->items.empty()) {
      T value = std::move(core_->items.front());
      core_->items.pop_front();
      lock.unlock();
      core_->changed.notify_all();
      return value;
    }
    return ready ? ReceiveFailure::disconnected : ReceiveFailure::timed_out;
  }

 private:
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  // A capacity of 0 would make every send report full, so it becomes 1.
  core->capacity = capacity == 0 ? 1 : capacity;
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace kestrum::application
