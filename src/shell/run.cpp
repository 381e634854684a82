#include "shell/run.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "assets/boot_warmup.hpp"
#include "assets/embedded.hpp"
#include "config/app_config.hpp"
#include "lib/app_context.hpp"
#include "lib/app_paths.hpp"
#include "app/app_states.hpp"
#include "app/commands.hpp"
#include "lib/capability.hpp"
#include "lib/launch_trace.hpp"
#include "files/file_access.hpp"
#include "files/launch_sweep.hpp"
#include "plugins/shell_plugins.hpp"
#include "shell/lifecycle_hooks.hpp"
#include "shell/main_window.hpp"
#include "shell/plugin_operations.hpp"
#include "shell/post_main.hpp"
#include "updater/commands.hpp"

namespace quillora_lib {

namespace {

// Runs `body` on a thread with an 8 MiB stack and waits for it.
bool run_with_large_stack(const std::function<void()>& body, std::string& error) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  auto* task = new std::function<void()>(body);
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
      },
      task);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete task;
    error = std::strerror(rc);
    return false;
  }
  pthread_join(thread, nullptr);
  delete task;
  return true;
}

std::optional<config::AppConfig> build_context() {
  config::ConfigInput input = config::build_settings();
#ifdef QUILLORA_TEST_HOOKS
  // Lets the end-to-end tests build the record from another version text.
  if (const char* version = std::getenv("QUILLORA_TEST_VERSION")) input.version = version;
#endif
  std::optional<config::AppConfig> built;
  std::string failure, thread_error;
  bool ran = run_with_large_stack(
      [&] {
        try {
          built = config::build_app_config(input);
        } catch (const std::exception& e) {
          failure = e.what();
        }
      },
      thread_error);
  if (!ran) {
    std::fprintf(stderr, "[quillora] unable to create thread with 8MiB stack: %s\n", thread_error.c_str());
    std::exit(101);
  }
  if (!built) std::fprintf(stderr, "[quillora] creating the generated application context failed: %s\n", failure.c_str());
  return built;
}

struct Application {
  const config::AppConfig& config;
  ManagedStates& states;
  WorkerPool& pool;
  Dispatcher& dispatcher;
  AppPaths paths;
  shell::GMainThread main_thread;
  shell::SchemeServices scheme;
  shell::MainWindow window{config, scheme};
  Capability capability;
  std::vector<std::string> launch_args;
  std::unique_ptr<CommandAreas> areas;
  shell::PluginOperationsHandle plugins;
  shell::LifecycleHooks* lifecycle = nullptr;
  bool page_requested = false;
  std::unique_ptr<assets::BootWarmup> warmup;

  Application(const config::AppConfig& c, ManagedStates& s, WorkerPool& p, Dispatcher& d,
              std::vector<std::string> args)
      : config(c), states(s), pool(p), dispatcher(d), paths(resolve_app_paths(c.identifier)),
        capability(default_capability(c, paths)), launch_args(std::move(args)) {}

  AppContext context() {
    AppContext ctx{config, paths, states, pool, window, window, main_thread, capability.file_scope(), &window.dialogs(), {}, nullptr, &capability};
    ctx.launch_args = launch_args;
#ifdef QUILLORA_TEST_HOOKS
    ctx.test_host = &window;
#endif
    return ctx;
  }
};

void setup_hook(Application& app) {
  // In this order: move the native records out of the page's reach (once),
  // restore the remembered file access, start the launch sweep,
  // apply the minimum size, remember the application and install the quit hook
  // (quit guard), take the launch arguments as opened files.
  if (files::FilesContext* files = app.areas ? app.areas->files.get() : nullptr) {
    files->move_records_from_local_data();
    files::restore_remembered_access(files->scope, files->charts, files->access);
    std::vector<std::string> own_folders;
    for (const auto& folder : {files->recovery_folder(), files->roots.records})
      if (folder) own_folders.push_back(*folder);
    files::sweep_empty_charts_at_launch(files->charts, std::move(own_folders));
  }
  app.window.check_minimum_size(true);
  app.lifecycle->setup({&app.states, &app.window, &app.capability, [&app] { return app.window.window(); }, {}});
  app.lifecycle->watch_page(app.window.view());
  // This version is up: a folder an update parked beside it is no longer needed.
  app.pool.submit([&states = app.states] { updater::remove_parked_copies_of(states); });
}

// Loads the page into the window's web view, once, with the test hooks (if
// any) in place first.
void request_page(Application& app) {
  if (app.page_requested) return;
  app.window.create_view();
  if (!app.window.view()) return;
  app.page_requested = true;
#ifdef QUILLORA_TEST_HOOKS
  const char* script = std::getenv("QUILLORA_TEST_SCRIPT");
  unsigned timeout = 60;
  if (const char* t = std::getenv("QUILLORA_TEST_TIMEOUT")) timeout = unsigned(std::atoi(t));
  if (timeout == 0) timeout = 60;
  app.window.install_test_script(script ? script : "", timeout);
#endif
  app.window.load_page();
  launch_step("page requested");
  // While the web process starts, a worker unpacks the page and the files its head names.
  if (app.warmup) {
    if (const config::WindowConfig* entry = app.config.window("main"))
      app.warmup->start("/" + entry->page, [&pool = app.pool](std::function<void()> task) { pool.submit(std::move(task)); });
  }
}

}  // namespace

int run(int argc, char** argv) {
  launch_step("start");
  if (sodium_init() < 0) {
    std::fprintf(stderr, "[quillora] libsodium could not start\n");
    return 1;
  }
  launch_step("sodium");
  std::vector<std::string> launch_args(argv + 1, argv + argc);
  // What restart starts again: the program as it was started, fixed now.
  std::optional<std::string> program;
  if (argc > 0) {
    const char* path_env = std::getenv("PATH");
    gchar* cwd = g_get_current_dir();
    program = plugins::installed_program_path(argv[0], cwd, path_env ? std::optional<std::string>(path_env) : std::nullopt);
    g_free(cwd);
  }

  // The plugins by role, in order: single instance, deep links, dialogs, file
  // system, opener, process control, updates. Each area adds its own.

  // The managed states, in order; a type registered twice stops start-up here.
  ManagedStates states;
  try {
    register_app_states(states);
  } catch (const std::logic_error& e) {
    std::fprintf(stderr, "[quillora] %s\n", e.what());
    return 101;
  }
  // The dispatcher; its commands are added once the context exists.
  WorkerPool pool;
  Dispatcher dispatcher(pool);

  launch_step("states");
  std::optional<config::AppConfig> config = build_context();
  if (!config) return 101;
  launch_step("config");
  // The update component reads its configuration section now; a bad one
  // stops start-up before any window exists.
  if (auto failure = updater::manage_updater_state(states, updater::section_of_build(*config), *config, program)) {
    std::fprintf(stderr, "[quillora] %s\n", failure->c_str());
    return 1;
  }

  // A second launch hands its files to the running instance and ends here.
  shell::LifecycleHooks lifecycle(config->identifier, std::vector<std::string>(argv, argv + argc));
  launch_step("updater");
  if (auto status = lifecycle.claim_single_instance()) return *status;
  launch_step("single instance");

  g_set_prgname("quillora");
  Application app(*config, states, pool, dispatcher, std::move(launch_args));
  AppContext ctx = app.context();
  app.lifecycle = &lifecycle;
  const LifecycleServices lifecycle_services = lifecycle.command_services();
  ctx.lifecycle = &lifecycle_services;
  app.areas = register_commands(app.dispatcher, ctx);
  launch_step("commands");
  bool test_run = false;
#ifdef QUILLORA_TEST_HOOKS
  test_run = std::getenv("QUILLORA_TEST_SCRIPT") != nullptr;
#endif
  app.plugins = shell::register_plugin_operations(app.dispatcher, ctx, app.capability, app.window, program, test_run);
  // The page's start reads these at once instead of asking for each.
  app.window.set_first_script(shell::boot_facts_script(*app.plugins));

  launch_step("plugin operations");
  app.scheme.assets = &assets::embedded_assets();
  if (config->dev_server_url.empty()) {
    app.warmup = std::make_unique<assets::BootWarmup>(assets::embedded_assets());
    app.scheme.warmup = app.warmup.get();
  }
  app.scheme.dispatcher = &app.dispatcher;
  app.scheme.label_of = [&app](WebKitWebView* view) { return app.window.label_of(view); };
  app.scheme.refuse = [&app](const CommandRequest& call, bool own_page) {
    return app.capability.refuse(call.name, call.window, own_page, app.dispatcher.has(call.name));
  };
  if (!config->dev_server_url.empty()) {
    app.scheme.dev_server = config->dev_server_url;
    app.scheme.policy = assets::development_policy(config->web_host, 1420);
    // Vite's own inline scripts need 'unsafe-inline', which hashes would disable.
    app.scheme.add_script_hashes = false;
  } else {
    app.scheme.policy = assets::release_policy(config->web_host);
  }

  // The page is asked for as soon as GTK is up, before the application registers
  // and its window is made: the web process and the page's first requests start
  // meanwhile. The requests wait in the main loop's queue, which runs only once
  // the window is made and set up below, so each is answered with everything
  // in place. (Without a display the application's own start reports it.)
  if (gtk_init_check(nullptr, nullptr)) {
    launch_step("gtk init");
    request_page(app);
  }

  GtkApplication* gtk_app = gtk_application_new(config->identifier.c_str(), G_APPLICATION_NON_UNIQUE);
  lifecycle.before_run(gtk_app);
  launch_step("gtk application");
  g_signal_connect(gtk_app, "activate", G_CALLBACK(+[](GtkApplication* gapp, gpointer data) {
                     auto& app = *static_cast<Application*>(data);
                     if (app.window.window()) return;
                     launch_step("activate");
                     app.window.create(gapp);
                     launch_step("window made");
                     request_page(app);
                     app.window.show();
                     launch_step("window shown");
                     shell::attach_plugin_operations(*app.plugins);
                     setup_hook(app);
                     launch_step("setup hook");
                   }),
                   &app);
  // The launch arguments are ours (opened files), not GApplication's.
  int status = g_application_run(G_APPLICATION(gtk_app), 0, nullptr);
  if (status == 0) status = app.window.exit_status();
  if (app.plugins) {
    lifecycle.release_single_instance();
    shell::restart_if_requested(*app.plugins);
  }
  // Commands still running on the pool refer to the application; end the
  // process here rather than tear it down under them. Every write of theirs is
  // atomic, so nothing half-written is left behind.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace quillora_lib
