/*
 * Connects the desktop and the operating system to the program's lifecycle: second launches,
 * opened files, deep links, quit requests and page reloads. claim_single_instance() comes first,
 * before_run() once the GtkApplication exists, and setup() once the window does. Launches and open
 * requests that arrive before setup() are queued and replayed at its end, because handling them
 * needs the wiring. Quit requests from Ctrl+Q, signals and the session meet in request_quit(),
 * which consults the QuitGate; the gate's later answer comes back through reply_to_quit().
 */
#include "shell/lifecycle_hooks.hpp"

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "listen/sessions.hpp"
#include "speech/speech.hpp"

namespace quillora_lib::shell {

namespace {

constexpr const char* kLinkScheme = "quillora";

// "--automation" runs are driven by WebDriver, which starts its own copies.
bool wants_single_instance(const std::vector<std::string>& argv) {
  // Starts at 1 because argv[0] is the program itself.
  for (size_t i = 1; i < argv.size(); ++i)
    if (argv[i] == "--automation") return false;
  return true;
}

}  // namespace

void post_to_main_loop(std::function<void()> task) {
  // An idle source, never g_main_context_invoke: that may run the task on the
  // calling thread when the loop is not running yet.
  GSource* source = g_idle_source_new();
  // Idle sources default to a lower priority, at which busy redrawing could hold the task back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // One run only; removing the source also triggers the destroy callback below, which frees
        // the heap copy of the task.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  // A null context means the default main context. Attaching takes its own reference, so the local
  // one is dropped next.
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

// Tries three places and takes the first that is a folder. For /opt/q/bin/quillora these are
// /opt/q/bin/resources, /opt/q/resources and /opt/q/share/quillora/resources.
std::optional<std::string> resource_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  auto dir = exe.parent_path();
  for (auto candidate : {dir / "resources", dir.parent_path() / "resources", dir.parent_path() / "share/quillora/resources"})
    if (std::filesystem::is_directory(candidate, ec)) return candidate.string();
  return std::nullopt;
}

LifecycleHooks::LifecycleHooks(std::string identifier, std::vector<std::string> argv)
    : identifier_(std::move(identifier)), argv_(std::move(argv)) {}

// The signal sources carry a raw `this`, so they have to go before the object does.
LifecycleHooks::~LifecycleHooks() {
  if (instance_) instance_->stop();
  for (guint id : signal_sources_) g_source_remove(id);
}

// No value means the start goes on, as primary or without the check; a number is the exit status
// for ending right away.
std::optional<int> LifecycleHooks::claim_single_instance() {
  if (!wants_single_instance(argv_)) return std::nullopt;
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  single_instance::Claim claim = single_instance::claim_first_usable(
      single_instance::candidate_folders(identifier_, single_instance::process_env()), {cwd, argv_},
      [this](single_instance::Launch launch) {
        // Only posts the launch, so take_second_launch() runs on the main loop whatever thread
        // reports it.
        post_to_main_loop([this, launch = std::move(launch)]() mutable { take_second_launch(std::move(launch)); });
      });
  switch (claim.role) {
    case single_instance::Claim::Role::Primary:
      instance_ = std::move(claim.primary);
      return std::nullopt;
    // The running instance has taken over this launch, so ending here counts as success.
    case single_instance::Claim::Role::Forwarded:
      return 0;
    case single_instance::Claim::Role::NoAnswer:
      std::fprintf(stderr, "[quillora] Quillora is already running but did not answer: %s\n", claim.error.c_str());
      return 1;
    case single_instance::Claim::Role::TooLarge:
      std::fprintf(stderr, "[quillora] Quillora did not start: %s\n", claim.error.c_str());
      return 1;
    // Without a usable folder the program still starts, but instance_ stays empty and later
    // launches cannot reach it.
    case single_instance::Claim::Role::Unavailable:
      std::fprintf(stderr, "[quillora] running without the single-instance check: %s\n", claim.error.c_str());
      return std::nullopt;
  }
  return std::nullopt;
}

void LifecycleHooks::before_run(GtkApplication* app) {
  app_ = app;
  // Adds to the flags already set. With HANDLES_OPEN, GApplication emits "open" for files it is
  // given, which the handler below turns into URIs.
  g_application_set_flags(G_APPLICATION(app), GApplicationFlags(g_application_get_flags(G_APPLICATION(app)) |
                                                                G_APPLICATION_HANDLES_OPEN));
  g_signal_connect(app, "open", G_CALLBACK(+[](GApplication*, GFile** files, gint n, gchar*, gpointer self) {
                     std::vector<std::string> uris;
                     for (gint i = 0; i < n; ++i) {
                       gchar* uri = g_file_get_uri(files[i]);
                       if (uri) uris.emplace_back(uri);
                       g_free(uri);
                     }
                     static_cast<LifecycleHooks*>(self)->take_open_request(uris);
                   }),
                   this);
  // The session asking to end is a termination request like any other.
  g_object_set(app, "register-session", TRUE, nullptr);
  // GTK emits this only for an application registered with the session, hence the property set
  // just above.
  g_signal_connect(app, "query-end", G_CALLBACK(+[](GtkApplication*, gpointer self) {
                     static_cast<LifecycleHooks*>(self)->request_quit();
                   }),
                   this);
}

// Dereferences `states` and `events`, so it may be called only once setup() has stored the wiring.
// The take_ methods keep to this by checking set_up_ first.
open_files::IntakeContext LifecycleHooks::intake_context() {
  return {wiring_.states->get<open_files::PendingOpenFiles>(), *wiring_.events, wiring_.scope,
          [this] { bring_forward(); }};
}

void LifecycleHooks::setup(Wiring wiring) {
  wiring_ = std::move(wiring);
  // The default looks at app_ when it runs, so it does nothing if before_run() was never called.
  if (!wiring_.terminate)
    wiring_.terminate = [this] {
      if (app_) g_application_quit(G_APPLICATION(app_));
    };
  auto& gate = wiring_.states->get<quit_guard::QuitGate>();
  // The gate's answer is posted, so reply_to_quit() never runs inside the gate's own call.
  gate.remember_app([this](bool approved) { post_to_main_loop([this, approved] { reply_to_quit(approved); }); });

  // The quit hook: Ctrl+Q and the termination signals ask the page first.
  bool installed = app_ != nullptr;
  // A "quit" action that is already there is kept, and then Ctrl+Q is not bound here either.
  if (app_ && !g_action_map_lookup_action(G_ACTION_MAP(app_), "quit")) {
    GSimpleAction* quit = g_simple_action_new("quit", nullptr);
    g_signal_connect(quit, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer self) {
                       static_cast<LifecycleHooks*>(self)->request_quit();
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(quit));
    g_object_unref(quit);
    const gchar* accels[] = {"<Primary>q", nullptr};
    gtk_application_set_accels_for_action(app_, "app.quit", accels);
  }
  for (int sig : {SIGTERM, SIGINT}) {
    // GLib runs this callback from the main loop and not in the signal handler itself, so it may
    // use GTK and allocate memory.
    guint id = g_unix_signal_add(sig, +[](gpointer self) -> gboolean {
      static_cast<LifecycleHooks*>(self)->request_quit();
      // Keeps the source, so a second SIGTERM or SIGINT comes here too instead of being lost.
      return G_SOURCE_CONTINUE;
    }, this);
    if (id == 0) installed = false;
    else signal_sources_.push_back(id);
  }
  if (!installed)
    std::fputs("[quillora] quit guard not installed: Ctrl+Q will quit without asking (recovery copies keep the work)\n",
               stderr);

  // The launch's own files and links, then whatever arrived meanwhile.
  auto ctx = intake_context();
  // The order matters: the process's own files and links go in first, then set_up_ is raised, then
  // the queues are replayed. Replaying before the flag is set would only put the entries back into
  // the queues.
  open_files::take_launch_arguments(ctx, argv_);
  launch_links_.set(open_files::links_in_arguments(argv_, kLinkScheme));
  set_up_ = true;
  for (auto& launch : std::exchange(early_launches_, {})) take_second_launch(std::move(launch));
  for (auto& uris : std::exchange(early_open_requests_, {})) take_open_request(uris);
}

void LifecycleHooks::watch_page(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     auto* hooks = static_cast<LifecycleHooks*>(self);
                     // Before setup() there are no states to reset, and `wiring_.states` may still
                     // be null.
                     if (event != WEBKIT_LOAD_STARTED || !hooks->set_up_) return;
                     hooks->wiring_.states->get<open_files::PendingOpenFiles>().page_reloading();
                     hooks->launch_links_.page_reloading();
                     // A question the old page was asked can no longer be answered by it, so the
                     // session is not held for it any longer.
                     if (quit_guard::page_gone(hooks->wiring_.states->get<quit_guard::QuitGate>()))
                       hooks->end_session_hold();
                     // Voice the old page started ends with it: the microphone closes, its
                     // events stop, and a running speak is cut short.
                     if (hooks->wiring_.states->has<listen::ListenSessions>())
                       hooks->wiring_.states->get<listen::ListenSessions>().end_for_page();
                     // ListenSessions and SpeechState are optional, unlike PendingOpenFiles and
                     // QuitGate, so has() is asked before get().
                     if (hooks->wiring_.states->has<speech::SpeechState>())
                       hooks->wiring_.states->get<speech::SpeechState>().stop();
                   }),
                   this);
}

// Handles files and links separately: relative file arguments belong to the folder of the second
// launch, which is why its working folder goes along.
void LifecycleHooks::take_second_launch(single_instance::Launch launch) {
  if (!set_up_) {
    early_launches_.push_back(std::move(launch));
    return;
  }
  auto ctx = intake_context();
  open_files::take_second_launch(ctx, launch.argv, launch.working_folder);
  launch_links_.hold_or_deliver(*wiring_.events, open_files::links_in_arguments(launch.argv, kLinkScheme));
}

void LifecycleHooks::take_open_request(const std::vector<std::string>& uris) {
  if (!set_up_) {
    early_open_requests_.push_back(uris);
    return;
  }
  auto ctx = intake_context();
  open_files::take_desktop_open_request(ctx, uris);
  launch_links_.hold_or_deliver(*wiring_.events, open_files::links_in_urls(uris, kLinkScheme));
}

// Undoes minimizing and hiding before presenting the window; does nothing once the window is gone.
void LifecycleHooks::bring_forward() {
  GtkWindow* window = wiring_.main_window ? wiring_.main_window() : nullptr;
  if (!window) return;
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

void LifecycleHooks::request_quit() {
  // Before setup() there is no gate to ask, so the request ends the application at once.
  if (!set_up_) {
    if (wiring_.terminate) wiring_.terminate();
    else if (app_) g_application_quit(G_APPLICATION(app_));
    return;
  }
  auto& gate = wiring_.states->get<quit_guard::QuitGate>();
  bool has_window = wiring_.main_window && wiring_.main_window();
  switch (quit_guard::on_quit_requested(gate, has_window, *wiring_.events, watchdog_)) {
    case quit_guard::QuitAnswer::TerminateNow:
      end_session_hold();
      wiring_.terminate();
      break;
    // Both answers keep the program running. The inhibitor is taken only while a question is
    // pending and none is held: pressing Ctrl+Q twice must not take a second one, since
    // session_hold_ has room for a single cookie and the first could then never be released.
    case quit_guard::QuitAnswer::Later:
    case quit_guard::QuitAnswer::Cancel:
      // While a question is open the session waits for its answer.
      if (app_ && session_hold_ == 0 && gate.pending.load())
        session_hold_ = gtk_application_inhibit(app_, wiring_.main_window(), GTK_APPLICATION_INHIBIT_LOGOUT,
                                                "Quillora is asking about unsaved charts");
      break;
  }
}

// The hold is released for either answer: after a yes the session may go on ending, after a no
// there is no open question left.
void LifecycleHooks::reply_to_quit(bool approved) {
  end_session_hold();
  if (approved) wiring_.terminate();
}

// Zero stands for no hold, which is also what GTK returns when inhibiting fails, so calling this
// repeatedly does no harm.
void LifecycleHooks::end_session_hold() {
  if (app_ && session_hold_ != 0) gtk_application_uninhibit(app_, session_hold_);
  session_hold_ = 0;
}

// The result points at launch_links_, so this object has to outlive whoever keeps the services.
LifecycleServices LifecycleHooks::command_services() const {
  return {resource_folder, [](const std::string& path) {
            gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
            // g_filename_to_uri gives null for a path that is not absolute; the opener then
            // reports failure without launching anything.
            if (!uri) return false;
            GError* error = nullptr;
            gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
            if (error) {
              std::fprintf(stderr, "[quillora] could not open %s: %s\n", path.c_str(), error->message);
              g_error_free(error);
            }
            g_free(uri);
            return ok == TRUE;
          },
          &launch_links_};
}

}  // namespace quillora_lib::shell
