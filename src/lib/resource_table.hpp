#pragma once
// The page's resource table: objects the page holds by a numeric id between
// calls (open files, line readers, watches, found updates…). Every area that
// hands the page such an id keeps the object here, so one id space and one
// "plugin:resources|close" serve them all, and a page that goes away takes
// every one of them with it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>

#include "lib/dispatcher.hpp"

namespace quillora_lib {

using ResourceId = std::uint32_t;

class ResourceTable {
 public:
  ResourceTable() = default;
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;
  ~ResourceTable() { close_all(); }

  template <typename T>
  ResourceId add(std::shared_ptr<T> resource) {
    std::lock_guard lock(mutex_);
    ResourceId rid = next_++;
    entries_.emplace(rid, Entry{std::type_index(typeid(T)), std::move(resource)});
    return rid;
  }

  // The resource under `rid` when it is one of kind T; null otherwise.
  template <typename T>
  std::shared_ptr<T> get(ResourceId rid) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end() || it->second.kind != std::type_index(typeid(T))) return nullptr;
    return std::static_pointer_cast<T>(it->second.object);
  }

  // Removes and hands back the resource under `rid` when it is one of kind T.
  template <typename T>
  std::shared_ptr<T> take(ResourceId rid) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end() || it->second.kind != std::type_index(typeid(T))) return nullptr;
    auto object = std::static_pointer_cast<T>(std::move(it->second.object));
    entries_.erase(it);
    return object;
  }

  // Drops the resource under `rid`, of any kind; false when there is none.
  // A resource closes when its last holder lets go, never under the lock.
  bool close(ResourceId rid);

  // The page went away: every resource goes.
  void close_all();

  std::size_t size() const;

 private:
  struct Entry {
    std::type_index kind;
    std::shared_ptr<void> object;
  };
  mutable std::mutex mutex_;
  ResourceId next_ = 1;
  std::map<ResourceId, Entry> entries_;
};

// Registers "plugin:resources|close" {rid}: closes a resource of any kind; an
// id that names nothing is not an error (the page may close twice).
void register_resource_operations(Dispatcher& dispatcher, std::shared_ptr<ResourceTable> table);

}  // namespace quillora_lib
