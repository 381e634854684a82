/*
 * Builds the main window, a GTK window around a WebKit view of the program's own page, and carries
 * events and channel messages to that page. create_view() makes the view and registers the scheme,
 * create() puts the view into a window, and load_page() and show() start the page and display it.
 * Closing is a round trip: the delete event is held back, the page is asked, and the window is
 * destroyed here only if the page did not take the request. Calls into the page go through
 * post_main or run from a GTK signal. Builds with test hooks can also inject a test script, whose
 * result becomes the exit status.
 */
#include "shell/main_window.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "assets/embedded.hpp"
#include "config/window_icon.hpp"
#include "lib/launch_trace.hpp"
#include "shell/gtk_sized_window.hpp"
#include "shell/post_main.hpp"

namespace quillora_lib::shell {

namespace {

// GDK wants channels from 0 to 1: a byte of 51 becomes 0.2 and 255 becomes 1.0.
GdkRGBA to_gdk(const config::Rgba& c) {
  return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
}

void paint_window_background(GtkWidget* window, const config::Rgba& c) {
  // With channels up to 255 the rule takes 53 characters, so it fits; snprintf would cut off a
  // longer one.
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", c.r, c.g, c.b, c.a / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  // Added to this window's own style context, so other windows keep their background. The context
  // holds its own reference to the provider, which is why the local one is dropped next.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

// Navigation stays on our own pages; anything else is refused. A link that
// asks for a new window goes to the desktop's handler when the opener's rules
// allow its address, as the opener service would open it.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) {
  // Has to come first: a response decision is not a navigation decision, so the cast below would
  // not fit it. Returning FALSE leaves the choice to WebKit.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(uri)) return FALSE;
  // Only a real user action may open something outside; a script asking for a new window by itself
  // gets nothing.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && uri &&
      webkit_navigation_action_is_user_gesture(action))
    static_cast<MainWindow*>(self)->open_link_outside(uri);
  // Reached by refused addresses and by links already handed to the desktop: in neither case may
  // the view itself navigate or open a window.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void set_window_icon(GtkWindow* window) {
  const auto& pixels = config::window_icon();
  // Wraps the pixels without copying them, so they must stay in memory as long as the icon is in
  // use.
  GBytes* bytes = g_bytes_new_static(pixels.data(), pixels.size());
  // Four bytes per pixel, red, green, blue and alpha at 8 bits each, so a row is kIconSide * 4
  // bytes long; a side of 32 would give 128.
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, config::kIconSide,
                                              config::kIconSide, config::kIconSide * 4);
  g_bytes_unref(bytes);
  gtk_window_set_icon(window, icon);
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

// Without the reload the window would stay up with no page behind it. The reload passes through
// "load-changed", so page_loaded_ drops to false until the new page has finished.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  std::fprintf(stderr, "[quillora] the web process ended (%d); reloading the page\n", static_cast<int>(reason));
  webkit_web_view_reload(view);
}

}  // namespace

MainWindow::MainWindow(const config::AppConfig& config, SchemeServices& scheme)
    : config_(config), scheme_(scheme) {}

// Can be called ahead of create() to get the view going early; a second call returns at once.
// Without a "main" entry in the configuration view_ stays null, which create() and load_page()
// check for. Also sets label_, by which the other methods look up the window's configuration.
void MainWindow::create_view() {
  if (view_) return;
  const config::WindowConfig* entry = config_.window("main");
  if (!entry) return;
  label_ = entry->label;

  WebKitWebContext* context = webkit_web_context_get_default();
  register_app_scheme(context, scheme_);

  WebKitSettings* settings = webkit_settings_new();
  // The web inspector is available only when a development server is configured.
  webkit_settings_set_enable_developer_extras(settings, !config_.dev_server_url.empty());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
#ifdef QUILLORA_TEST_HOOKS
  // The test runner reads the page's results from standard output; a build
  // users get never copies the page's console anywhere.
  if (g_getenv("QUILLORA_TEST_SCRIPT")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif

  launch_step("web context");
  // Made with g_object_new because the web context can only be given at construction. The view
  // keeps its own reference to the settings.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  // Injected at document start, so it runs ahead of the page's own scripts, and again on each load
  // of the top frame.
  if (!first_script_.empty()) {
    WebKitUserScript* first = webkit_user_script_new(first_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), first);
    webkit_user_script_unref(first);
  }
  GdkRGBA background = to_gdk(entry->background);
  // Shown until the page paints, in the same colour as the window behind it, so the start does not
  // flash white.
  webkit_web_view_set_background_color(view_, &background);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     auto* w = static_cast<MainWindow*>(self);
                     // page_loaded_ is true only between the end of one load and the start of the
                     // next. The delete handler relies on it: a page that is still loading cannot
                     // answer a close request.
                     if (event == WEBKIT_LOAD_STARTED) w->page_loaded_ = false;
                     if (event == WEBKIT_LOAD_FINISHED) w->page_loaded_ = true;
                     if (event == WEBKIT_LOAD_COMMITTED) launch_step("page committed");
                     if (event == WEBKIT_LOAD_FINISHED) launch_step("page loaded");
                   }),
                   this);
  launch_step("view made");
}

void MainWindow::create(GtkApplication* app) {
  app_ = app;
  // Does nothing if the view was already made; otherwise makes it now. Either way label_ is set
  // before the lookup below.
  create_view();
  const config::WindowConfig* entry = config_.window(label_);
  if (!view_ || !entry) return;
  window_ = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window_), entry->title.c_str());
  set_window_icon(GTK_WINDOW(window_));
  gtk_window_set_default_size(GTK_WINDOW(window_), entry->width, entry->height);
  gtk_window_set_resizable(GTK_WINDOW(window_), entry->resizable);
  if (entry->centered) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  paint_window_background(window_, entry->background);
  // The container takes over the view's floating reference, so from here on the view belongs to
  // the window.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // The window-event listener: every resize of "main" re-checks the minimum.
  g_signal_connect(window_, "configure-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* w = static_cast<MainWindow*>(self);
                     // Posted because the check may resize the window, which should not happen
                     // while GTK is still handling this configure event.
                     post_main([w] { w->check_minimum_size(false); });
                     return FALSE;
                   }),
                   this);

  // Closing goes through the page's own close handler, which saves or asks
  // and then destroys the window. Without a page (see `page_loaded_`), or with
  // a web process that no longer responds, the window closes at once.
  g_signal_connect(window_, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* w = static_cast<MainWindow*>(self);
                     // FALSE lets GTK go on and destroy the window; TRUE further down keeps it
                     // open until the page has answered.
                     if (!w->page_loaded_) return FALSE;
                     if (!webkit_web_view_get_is_web_process_responsive(w->view_)) {
                       std::fprintf(stderr, "[quillora] the page does not respond; closing the window\n");
                       return FALSE;
                     }
                     w->ask_page_to_close();
                     return TRUE;
                   }),
                   this);

  // Gives file dialogs a parent, so they stay above this window and block it while open.
  dialogs_.set_parent(GTK_WINDOW(window_));
}

void MainWindow::show() {
  if (!window_) return;
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void MainWindow::open_link_outside(const std::string& url) {
  if (link_opener_) link_opener_(url);
}

void MainWindow::load_page() {
  const config::WindowConfig* entry = config_.window(label_);
  if (!view_ || !entry) return;
  std::string page = std::string(kAppOrigin) + "/" + entry->page;
  webkit_web_view_load_uri(view_, page.c_str());
}

void MainWindow::check_minimum_size(bool set) {
  if (!window_) return;
  const config::WindowConfig* entry = config_.window(label_);
  if (!entry) return;
  // A thin wrapper for this one call; it does not own the window.
  GtkSizedWindow sized(GTK_WINDOW(window_));
  window::check_minimum_size(sized, {entry->min_width, entry->min_height}, set);
}

// Runs an embedded script as an async function whose parameters are the entries of `arguments`.
// Nobody waits for a result, so a failure in the page goes unnoticed here.
void MainWindow::call_page(const char* script_name, GVariant* arguments) {
  std::string_view script = assets::injected_script(script_name);
  if (!view_ || script.empty()) {
    // The dictionary arrives with a floating reference; with no call to pass it to, sinking and
    // releasing it is what frees it.
    g_variant_unref(g_variant_ref_sink(arguments));
    return;
  }
  webkit_web_view_call_async_javascript_function(view_, script.data(), static_cast<gssize>(script.size()),
                                                 arguments, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Calls the script directly instead of through call_page(), because the script's answer decides
// whether the window has to be closed from here.
void MainWindow::ask_page_to_close() {
  std::string_view script = assets::injected_script("event");
  if (!view_ || script.empty()) return;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "name", "s", "window-close-requested");
  // The payload is JSON text, so this is the text "null", the same form emit() sends.
  g_variant_dict_insert(&args, "payload", "s", "null");
  // The event script answers whether the page took the event. A page whose
  // boot failed before its bridge was up, or that never came to listen for
  // the request, has no close handler, and nothing else would ever close the window.
  webkit_web_view_call_async_javascript_function(
      view_, script.data(), static_cast<gssize>(script.size()), g_variant_dict_end(&args), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // Only a boolean true counts as taken. An exception in the script, no value or a value of
        // another type all lead to closing the window, so a broken page cannot keep it open.
        bool taken = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        auto* w = static_cast<MainWindow*>(self);
        if (!taken && w->window_) {
          std::fprintf(stderr, "[quillora] the page has no close handler; closing the window\n");
          gtk_widget_destroy(w->window_);
        }
      },
      this);
}

void MainWindow::emit(const std::string& name, const Json& payload) {
  // Serialized before posting, so the caller's payload need not outlive this call. The replace
  // handler turns invalid UTF-8 into the replacement character, where the default would throw.
  std::string json = payload.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  post_main([this, name, json] {
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "name", "s", name.c_str());
    g_variant_dict_insert(&args, "payload", "s", json.c_str());
    call_page("event", g_variant_dict_end(&args));
  });
}

// Wraps a message with its channel and index, then posts it like emit(). Channel 7, index 0 and
// message "ok" reach the page as {"id":7,"index":0,"message":"ok"}, passed as text.
void MainWindow::deliver(std::uint32_t channel, std::uint64_t index, const Json& message) {
  Json envelope{{"id", channel}, {"index", index}, {"message", message}};
  std::string json = envelope.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  post_main([this, json] {
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "message", "s", json.c_str());
    call_page("channel", g_variant_dict_end(&args));
  });
}

void MainWindow::queue_dialog_answer(std::vector<std::string> paths) {
#ifdef QUILLORA_TEST_HOOKS
  dialogs_.queue_answer(std::move(paths));
#else
  (void)paths;  // no test command exists in this build to call it
#endif
}

void MainWindow::quit(int status) {
  // Stored before quitting, since g_application_quit makes the main loop end; without an
  // application only the status is kept.
  exit_status_ = status;
  if (app_) g_application_quit(G_APPLICATION(app_));
}

// Must run after create_view(), as it adds to the view's content manager, and before load_page(),
// since user scripts apply to loads that start later. The helper goes in at document start and the
// test script at document end, so the test finds the helper already there.
void MainWindow::install_test_script(const std::string& path, unsigned timeout_seconds) {
#ifdef QUILLORA_TEST_HOOKS
  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(view_);
  std::string_view start = assets::injected_script("test_start");
  std::string start_text(start);
  // Native lifecycle tests drive the page's side themselves: the interface stays out.
  if (std::getenv("QUILLORA_TEST_BARE_PAGE")) start_text = "window.__quilloraTestBare = true;\n" + start_text;
  WebKitUserScript* helper = webkit_user_script_new(start_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, helper);
  webkit_user_script_unref(helper);
  // An empty path installs just the helper: dialogs and printing stay real, and no time limit is
  // set.
  if (path.empty()) return;
  // A test run never waits on a real dialog.
  dialogs_.script_all();
  // Nor on the system print dialog: with QUILLORA_TEST_PRINT_TO the pages go
  // to that PDF through GTK's print-to-file; without it nothing is printed.
  g_signal_connect(view_, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation* op, gpointer) -> gboolean {
                     const char* target = g_getenv("QUILLORA_TEST_PRINT_TO");
                     // TRUE tells WebKit that printing is handled, which keeps its dialog away
                     // even when there is no target.
                     if (!target || !*target) return TRUE;
                     GtkPrintSettings* print = gtk_print_settings_new();
                     gtk_print_settings_set_printer(print, "Print to File");
                     gtk_print_settings_set(print, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
                     gchar* uri = g_filename_to_uri(target, nullptr, nullptr);
                     gtk_print_settings_set(print, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
                     g_free(uri);
                     webkit_print_operation_set_print_settings(op, print);
                     g_object_unref(print);
                     g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer) {
                                        std::fprintf(stderr, "[quillora] test print finished\n");
                                      }),
                                      nullptr);
                     webkit_print_operation_print(op);
                     return TRUE;
                   }),
                   nullptr);
  std::ifstream in(path, std::ios::binary);
  // An unreadable script is reported in the same form as a failed run, so whoever reads the output
  // sees one failure and exit status 1 instead of waiting for a result.
  if (!in) {
    std::fprintf(stderr, "[quillora] test script %s cannot be read\n", path.c_str());
    std::printf("0 passed, 1 failed\n");
    std::fflush(stdout);
    post_main([this] { quit(1); });
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  WebKitUserScript* script = webkit_user_script_new(text.str().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  // The timer is not cancelled when the script finishes in time; finished_ then turns it into a
  // no-op. Otherwise it reports one failure and quits with status 124.
  g_timeout_add_seconds(
      timeout_seconds,
      +[](gpointer self) -> gboolean {
        auto* w = static_cast<MainWindow*>(self);
        if (!w->finished_) {
          std::fprintf(stderr, "[quillora] the test script did not finish in time\n");
          std::printf("0 passed, 1 failed\n");
          std::fflush(stdout);
          // Set before quitting, so a late finish() cannot print a second summary or change the
          // exit status.
          w->finished_ = true;
          w->quit(124);
        }
        return G_SOURCE_REMOVE;
      },
      this);
#else
  (void)path;
  (void)timeout_seconds;
#endif
}

void MainWindow::finish(unsigned passed, unsigned failed, const std::vector<std::string>& lines) {
  // The first result wins, whether it comes from the page or from the timeout.
  if (finished_) return;
  finished_ = true;
  for (const auto& line : lines) std::printf("%s\n", line.c_str());
  std::printf("%u passed, %u failed\n", passed, failed);
  std::fflush(stdout);
  // One failure is enough for status 1: 12 passed and 1 failed exits with 1, 13 passed and 0
  // failed with 0. The output is flushed first so that it is complete before the program ends.
  post_main([this, failed] { quit(failed == 0 ? 0 : 1); });
}

WindowState MainWindow::main_window() {
  WindowState s;
  s.label = label_;
  // Before create() has made the window only the label is filled in; the other fields keep their
  // defaults.
  if (!window_) return s;
  gtk_window_get_size(GTK_WINDOW(window_), &s.width, &s.height);
  gtk_window_get_position(GTK_WINDOW(window_), &s.x, &s.y);
  // GTK returns null for a window without a title, which must not reach std::string.
  if (const char* title = gtk_window_get_title(GTK_WINDOW(window_))) s.title = title;
  return s;
}

void MainWindow::request_close_main_window() {
  // gtk_window_close sends the same delete event as the title-bar button; post
  // it so that the command's answer reaches the page first.
  post_main([this] {
    // Checked when the task runs, not when it is posted. Going through the delete event means the
    // page still gets its chance to save or ask.
    if (window_) gtk_window_close(GTK_WINDOW(window_));
  });
}

// A changed size also raises "configure-event", so the minimum is checked again after this call.
void MainWindow::resize_main_window(int width, int height) {
  if (window_) gtk_window_resize(GTK_WINDOW(window_), width, height);
}

}  // namespace quillora_lib::shell
