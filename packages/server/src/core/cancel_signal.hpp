#pragma once

#include <functional>
#include <list>
#include <mutex>

namespace korvane::server {

// A stop request shared between whoever may ask for it (a socket that closed) and the work
// that honours it (an outbound transfer, a wait for a slow socket). Waiters register a wake
// hook for as long as they block, so a stop reaches them at once instead of at their next
// time-out.
class CancelSignal {
 public:
  using Hooks = std::list<std::function<void()>>;

  // Registered while alive; the hook runs on cancel() (at once when already cancelled).
  class Hook {
   public:
    Hook(CancelSignal& signal, std::function<void()> wake) : signal_(signal) {
      std::scoped_lock lock(signal_.mutex_);
      if (signal_.cancelled_) {
        wake();
        return;
      }
      entry_ = signal_.hooks_.insert(signal_.hooks_.end(), std::move(wake));
      registered_ = true;
    }
    ~Hook() {
      std::scoped_lock lock(signal_.mutex_);
      if (registered_) signal_.hooks_.erase(entry_);
    }
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

   private:
    CancelSignal& signal_;
    Hooks::iterator entry_;
    bool registered_ = false;
  };

  void cancel() {
    std::scoped_lock lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    for (auto& wake : hooks_) wake();
  }
  bool cancelled() const {
    std::scoped_lock lock(mutex_);
    return cancelled_;
  }

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  Hooks hooks_;
};

}  // namespace korvane::server
