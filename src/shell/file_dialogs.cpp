/*
 * Shows GTK's native file chooser for a DialogRequest and passes the chosen paths to a callback.
 * show() only posts the work through post_main; show_on_main() builds the chooser and returns
 * while it is still open, and on_response() later collects the paths and calls `done`. Any
 * response other than accept gives an empty list, so callers read empty as cancelled.
 */
#include "shell/file_dialogs.hpp"

#include <memory>

#include "shell/post_main.hpp"

namespace quillora_lib::shell {

namespace {

// Lives on the heap while its dialog is open: show_on_main() allocates it and on_response() frees
// it.
struct Pending {
  GtkFileChooserNative* dialog;
  std::function<void(std::vector<std::string>)> done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      paths.emplace_back(static_cast<char*>(f->data));
      // GTK hands over the list and its strings, so each string is freed once copied and the list
      // nodes after the loop.
      g_free(f->data);
    }
    g_slist_free(files);
  }
  // Drops the reference from gtk_file_chooser_native_new; a native dialog has no other owner that
  // would free it.
  g_object_unref(dialog);
  pending->done(std::move(paths));
}

}  // namespace

#ifdef QUILLORA_TEST_HOOKS
void FileDialogs::queue_answer(std::vector<std::string> paths) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(paths));
}
#endif

void FileDialogs::show(const DialogRequest& request, std::function<void(std::vector<std::string>)> done) {
  post_main([this, request, done = std::move(done)]() mutable { show_on_main(request, std::move(done)); });
}

void FileDialogs::show_on_main(const DialogRequest& request, std::function<void(std::vector<std::string>)> done) {
#ifdef QUILLORA_TEST_HOOKS
  {
    std::lock_guard lock(mutex_);
    // With script_all() on, an empty queue answers with no paths, like a cancel; otherwise an
    // empty queue falls through to the real dialog.
    if (!answers_.empty() || scripted_) {
      std::vector<std::string> answer;
      if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
      }
      done(std::move(answer));
      return;
    }
  }
#endif
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* accept = "_Open";
  if (request.kind == DialogRequest::Kind::SaveFile) {
    action = GTK_FILE_CHOOSER_ACTION_SAVE;
    accept = "_Save";
  } else if (request.kind == DialogRequest::Kind::PickFolder) {
    action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    accept = "_Select";
  }
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title.c_str(), parent_, action, accept, "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // `multiple` counts only when opening files; a folder request yields one folder at most.
  gtk_file_chooser_set_select_multiple(chooser, request.multiple && action == GTK_FILE_CHOOSER_ACTION_OPEN);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (request.default_folder) gtk_file_chooser_set_current_folder(chooser, request.default_folder->c_str());
  if (request.suggested_name && action == GTK_FILE_CHOOSER_ACTION_SAVE)
    gtk_file_chooser_set_current_name(chooser, request.suggested_name->c_str());
  // Extensions come without a dot: "pdf" becomes the pattern "*.pdf".
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // "*" is the all-files filter, names without a dot included.
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
    // The chooser takes over the filter's floating reference, so there is no unref here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
  auto* pending = new Pending{dialog, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace quillora_lib::shell
