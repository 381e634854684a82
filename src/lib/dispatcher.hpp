#pragma once
// The one handler of the page's commands: exact-name lookup, argument errors
// before any body runs, sync bodies inside the call, async ones on the pool,
// and exactly one answer per call.
#include <map>
#include <string>
#include <vector>

#include "command.hpp"
#include "worker_pool.hpp"

namespace quillora_lib {

enum class CommandMode { Sync, Async };

// A body reads its arguments (throwing ArgumentError) and returns its answer.
using CommandBody = std::function<CommandReply(const CommandRequest&)>;

class Dispatcher {
 public:
  explicit Dispatcher(WorkerPool& pool) : pool_(pool) {}

  // Registers a command; a name registered twice is a programming error.
  void add(const std::string& name, CommandMode mode, CommandBody body);
  // An asynchronous command that runs on a pool of its own, so slow calls of
  // its kind never hold up the others.
  void add(const std::string& name, WorkerPool& own_pool, CommandBody body);

  // False when the name is not one of ours ("not handled"); the responder is
  // then left to the caller. Otherwise the responder is called exactly once.
  bool dispatch(CommandRequest request, Responder respond);

  std::vector<std::string> names() const;
  bool has(const std::string& name) const { return table_.count(name) != 0; }

  static std::string not_found_text(const std::string& name) {
    return "Command " + name + " not found";
  }

 private:
  struct Entry {
    CommandMode mode;
    CommandBody body;
    WorkerPool* pool = nullptr;  // the dispatcher's own when null
  };
  static CommandReply run(const Entry& entry, const CommandRequest& request);

  WorkerPool& pool_;
  std::map<std::string, Entry> table_;
};

}  // namespace quillora_lib
