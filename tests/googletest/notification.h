// GoogleTest's Notification for mingw-w64's win32 thread model, which lacks the
// std::mutex and std::condition_variable GoogleTest builds it on. GoogleTest
// only uses it to hold back the threads of its own thread tests, so waiting
// by spinning on an atomic flag is enough.
#pragma once

#include <atomic>

namespace testing {
namespace internal {

class Notification {
  public:
    void Notify() { notified_.store(true); }
    void WaitForNotification() {
        while (!notified_.load()) {
        }
    }

  private:
    std::atomic<bool> notified_{false};
};

} // namespace internal
} // namespace testing
