#pragma once
// What command bodies and hooks get from the application: the configuration,
// the managed states, and the small interfaces the shell implements.
#include <string>
#include <vector>

#include "app_paths.hpp"
#include "channel.hpp"
#include "config/app_config.hpp"
#include "dialogs.hpp"
#include "events.hpp"
#include "file_scope.hpp"
#include "main_thread.hpp"
#include "managed_states.hpp"
#include "worker_pool.hpp"

namespace quillora_lib {

class Capability;
class TestHost;
struct LifecycleServices;

struct AppContext {
  const config::AppConfig& config;
  const AppPaths& paths;
  ManagedStates& states;
  WorkerPool& pool;
  EventSink& events;
  ChannelSink& channels;
  MainThread& main_thread;
  FileScope& file_scope;
  DialogService* dialogs = nullptr;
  // The process's arguments without the program itself.
  std::vector<std::string> launch_args;
  // Only in builds with test hooks; null otherwise.
  TestHost* test_host = nullptr;
  // The capability of the window "main" (path and address scopes).
  const Capability* capability = nullptr;
  // What the lifecycle commands need of the desktop (opener, resources).
  const LifecycleServices* lifecycle = nullptr;
};

}  // namespace quillora_lib
