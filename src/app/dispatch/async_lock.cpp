// The queue behind AsyncLock: a ticket is granted when it reaches the front and the lock is
// free; giving it up hands the lock straight to the next ticket. Refuses nothing.
#include "app/dispatch/async_lock.hpp"

#include <algorithm>

namespace kestrum::app {

std::unique_ptr<AsyncLockTicket> AsyncLock::reserve() {
  std::unique_ptr<AsyncLockTicket> ticket(new AsyncLockTicket(core_));
  std::lock_guard guard(core_->mutex);
  if (!core_->held && core_->queue.empty()) {
    core_->held = true;
    ticket->granted_ = true;
  } else {
    core_->queue.push_back(ticket.get());
  }
  return ticket;
}

bool AsyncLock::held() const {
  std::lock_guard guard(core_->mutex);
  return core_->held;
}

bool AsyncLockTicket::granted() const {
  std::lock_guard guard(core_->mutex);
  return granted_;
}

void AsyncLockTicket::wait(std::function<void()> resume) {
  {
    std::lock_guard guard(core_->mutex);
    if (!granted_) {
      resume_ = std::move(resume);
      return;
    }
  }
  resume();
}

AsyncLockTicket::~AsyncLockTicket() {
  std::function<void()> resume_next;
  {
    std::lock_guard guard(core_->mutex);
    if (!granted_) {
      auto& queue = core_->queue;
      queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
      return;
    }
    if (core_->queue.empty()) {
      core_->held = false;
      return;
    }
    AsyncLockTicket* next = core_->queue.front();
    core_->queue.pop_front();
    next->granted_ = true;
    resume_next = std::move(next->resume_);
  }
  if (resume_next) resume_next();
}

}  // namespace kestrum::app
