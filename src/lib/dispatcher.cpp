/*
 * Keeps a sorted table from command name to body and turns each request into one reply. A sync
 * body runs inside dispatch; an async one is submitted to its entry's pool, or to the shared pool
 * when it has none. Either way run turns exceptions into failure replies.
 */
#include "dispatcher.hpp"

#include <memory>
#include <stdexcept>

namespace quillora_lib {

void Dispatcher::add(const std::string& name, CommandMode mode, CommandBody body) {
  // emplace leaves an existing entry untouched, so a duplicate name throws without replacing the
  // first body.
  if (!table_.emplace(name, Entry{mode, std::move(body)}).second)
    throw std::logic_error("command registered twice: " + name);
}

void Dispatcher::add(const std::string& name, WorkerPool& own_pool, CommandBody body) {
  if (!table_.emplace(name, Entry{CommandMode::Async, std::move(body), &own_pool}).second)
    throw std::logic_error("command registered twice: " + name);
}

std::vector<std::string> Dispatcher::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : table_) out.push_back(name);
  return out;
}

CommandReply Dispatcher::run(const Entry& entry, const CommandRequest& request) {
  try {
    return entry.body(request);
  } catch (const ArgumentError& e) {
    return CommandReply::failure(Json(e.what()));
  } catch (const std::exception& e) {
    // A body that throws still answers; its text is the failure value.
    return CommandReply::failure(Json(std::string(e.what())));
  }
}

bool Dispatcher::dispatch(CommandRequest request, Responder respond) {
  auto it = table_.find(request.name);
  if (it == table_.end()) return false;
  const Entry& entry = it->second;
  if (entry.mode == CommandMode::Sync) {
    respond(run(entry, request));
    return true;
  }
  // The queued task refers to the table's entry, which std::map keeps in place when others are
  // added; the dispatcher must therefore outlive its queued work.
  auto shared = std::make_shared<CommandRequest>(std::move(request));
  (entry.pool ? *entry.pool : pool_).submit([&entry, shared, respond = std::move(respond)] {
    respond(run(entry, *shared));
  });
  return true;
}

}  // namespace quillora_lib
