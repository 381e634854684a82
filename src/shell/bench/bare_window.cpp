// The launch benchmark's anchor: a bare GTK window with a web view of the
// same size as the program's, showing an empty page. It prints the wall-clock
// time (milliseconds since the epoch) of the page's first frame and quits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kFirstFrame =
    "requestAnimationFrame(() => window.webkit.messageHandlers.bench.postMessage("
    "(performance.timeOrigin + performance.now()).toFixed(1)));";

void on_first_frame(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("QUILLORA-BARE-FIRST-FRAME %s\n", text);
  std::fflush(stdout);
  g_free(text);
  gtk_main_quit();
}

// With QUILLORA_LAUNCH_TRACE set, the same step lines as the program's own
// start, so the two starts can be compared step by step.
void step(const char* name) {
  static const bool enabled = std::getenv("QUILLORA_LAUNCH_TRACE") != nullptr;
  if (!enabled) return;
  using namespace std::chrono;
  const double wall = duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
  std::fprintf(stderr, "[bare] launch %-28s at %.1f\n", name, wall);
}

}  // namespace

int main(int argc, char** argv) {
  step("start");
  gtk_init(&argc, &argv);
  step("gtk");
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(kFirstFrame, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  g_signal_connect(ucm, "script-message-received::bench", G_CALLBACK(on_first_frame), nullptr);
  webkit_user_content_manager_register_script_message_handler(ucm, "bench");
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  step("view made");
  webkit_web_view_load_html(view, "<!doctype html><html><body></body></html>", "about:blank");
  step("page requested");
  gtk_widget_show_all(window);
  step("window shown");
  // Bounds a run that never paints.
  g_timeout_add_seconds(30, +[](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  gtk_main();
  return 0;
}
