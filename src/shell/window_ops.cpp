/*
 * Carries out requests for the title, full screen, background, closing and printing on a GTK
 * window that may already be gone when they arrive. attach() connects two signals that keep
 * fullscreen_ and destroyed_ current, and the other methods fetch the window through
 * live_window(), which gives null once it is destroyed. Closing and printing are queued with
 * post_main, so they look the window up again when they run.
 */
#include "shell/window_ops.hpp"

#include <webkit2/webkit2.h>

#include "shell/post_main.hpp"

namespace quillora_lib::shell {

namespace {

// A CSS colour text ("#1e1e1e", "rgb(…)", a name) or [r, g, b(, a)] in 0–255.
bool parse_colour(const Json& value, GdkRGBA& out) {
  if (value.is_string()) return gdk_rgba_parse(&out, value.get<std::string>().c_str());
  if (!value.is_array() || value.size() < 3 || value.size() > 4) return false;
  // Alpha starts at 255, so three numbers give an opaque colour: [255, 51, 0] becomes (1.0, 0.2,
  // 0.0, 1.0).
  double c[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_number()) return false;
    c[i] = value[i].get<double>();
    if (c[i] < 0 || c[i] > 255) return false;
  }
  out = {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
  return true;
}

}  // namespace

void WindowOps::attach() {
  GtkWindow* w = window_.window();
  if (!w) return;
  g_signal_connect(w, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer self) {
                     // The signal also reports other state changes, such as maximising, which must
                     // leave fullscreen_ alone.
                     if (e->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)
                       static_cast<WindowOps*>(self)->fullscreen_ = (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
                     return FALSE;
                   }),
                   this);
  g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<WindowOps*>(self)->destroyed_ = true;
                   }),
                   this);
}

void WindowOps::set_title(const std::string& title) {
  if (GtkWindow* w = live_window()) gtk_window_set_title(w, title.c_str());
}

void WindowOps::set_fullscreen(bool on) {
  GtkWindow* w = live_window();
  if (!w) return;
  fullscreen_ = on;
  if (on) gtk_window_fullscreen(w);
  else gtk_window_unfullscreen(w);
}

// The result tells only whether the colour could be read; with no live window a valid colour still
// returns true.
bool WindowOps::set_background_color(const Json& colour) {
  GdkRGBA rgba;
  if (!parse_colour(colour, rgba)) return false;
  if (WebKitWebView* view = live_window() ? window_.view() : nullptr) webkit_web_view_set_background_color(view, &rgba);
  return true;
}

void WindowOps::destroy() {
  // After this call has been answered, not inside it.
  post_main([this] {
    if (GtkWindow* w = live_window()) gtk_widget_destroy(GTK_WIDGET(w));
  });
}

void WindowOps::print_page() {
  post_main([this] {
    GtkWindow* w = live_window();
    if (!w || !window_.view()) return;
    WebKitPrintOperation* op = webkit_print_operation_new(window_.view());
    webkit_print_operation_run_dialog(op, w);
    g_object_unref(op);
  });
}

}  // namespace quillora_lib::shell
