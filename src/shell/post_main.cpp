#include "shell/post_main.hpp"

#include <glib.h>

namespace quillora_lib::shell {

void post_main(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  // An idle source (not g_main_context_invoke) so that a task posted from the
  // main thread itself still runs after the tasks posted before it.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool GMainThread::post(std::function<void()> task) {
  post_main(std::move(task));
  return true;
}

}  // namespace quillora_lib::shell
