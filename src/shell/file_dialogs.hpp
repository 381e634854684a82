#pragma once
// Native file dialogs on the main thread; in builds with test hooks they can
// answer from a queue of scripted answers instead.
#include <gtk/gtk.h>

#include <deque>
#include <mutex>

#include "lib/dialogs.hpp"

namespace quillora_lib::shell {

class FileDialogs : public DialogService {
 public:
  void set_parent(GtkWindow* parent) { parent_ = parent; }
  void show(const DialogRequest& request, std::function<void(std::vector<std::string>)> done) override;

#ifdef QUILLORA_TEST_HOOKS
  // Builds with test hooks: scripted answers, and cancel when none is queued.
  // A build users get has no way to answer a dialog for them.
  void queue_answer(std::vector<std::string> paths);
  void script_all() { scripted_ = true; }
#endif

 private:
  void show_on_main(const DialogRequest& request, std::function<void(std::vector<std::string>)> done);
  GtkWindow* parent_ = nullptr;
#ifdef QUILLORA_TEST_HOOKS
  std::mutex mutex_;
  std::deque<std::vector<std::string>> answers_;
  bool scripted_ = false;
#endif
};

}  // namespace quillora_lib::shell
