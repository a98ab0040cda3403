// The objects the Uni* calls hand out, kept by address so that a null,
// stale or foreign pointer is recognised instead of being used.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace os2nls {

template <class T>
class LiveObjects {
  public:
    // Takes the object under the handle the caller gets: its own address,
    // or another address that belongs to it (a text's first character).
    void Add(std::shared_ptr<T> object, const void* handle) {
        std::lock_guard lock(mutex_);
        live_.emplace(handle, std::move(object));
    }
    // The object behind a handle, or null; the caller's copy keeps it alive
    // even when another thread frees the handle meanwhile.
    std::shared_ptr<T> Find(const void* handle) const {
        std::lock_guard lock(mutex_);
        auto it = live_.find(handle);
        return it == live_.end() ? nullptr : it->second;
    }
    bool Remove(const void* handle) {
        std::lock_guard lock(mutex_);
        return live_.erase(handle) == 1;
    }

  private:
    mutable std::mutex mutex_;
    std::unordered_map<const void*, std::shared_ptr<T>> live_;
};

}  // namespace os2nls
