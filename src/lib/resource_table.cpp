/*
 * Drops resources by id under the table's mutex but lets go of them after unlocking, and registers
 * the page's command for it.
 */
#include "lib/resource_table.hpp"

namespace quillora_lib {

bool ResourceTable::close(ResourceId rid) {
  std::shared_ptr<void> dropped;
  std::lock_guard lock(mutex_);
  auto it = entries_.find(rid);
  if (it == entries_.end()) return false;
  dropped = std::move(it->second.object);
  entries_.erase(it);
  return true;
  // `dropped` is declared before the lock, so it is released after it.
}

void ResourceTable::close_all() {
  // Declared before the lock, as in close, so the entries are destroyed after the unlock and a
  // destructor that uses this table cannot deadlock on it.
  std::map<ResourceId, Entry> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(entries_);
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void register_resource_operations(Dispatcher& dispatcher, std::shared_ptr<ResourceTable> table) {
  // The captured shared_ptr keeps the table alive as long as the handler exists.
  dispatcher.add("plugin:resources|close", CommandMode::Async, [table](const CommandRequest& req) {
    table->close(arg_u32(req, "rid"));
    return CommandReply::value();
  });
}

}  // namespace quillora_lib
