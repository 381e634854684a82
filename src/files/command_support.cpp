/*
 * Helpers for the command bodies: one turns the dialog callback into a blocking call, the others
 * are small tests on answers, folders and headers.
 */
#include "files/command_support.hpp"

#include <sys/stat.h>

#include <future>

#include "lib/path_text.hpp"

namespace quillora_lib::files {

std::vector<std::string> ask_dialog(DialogService& dialogs, const DialogRequest& request) {
  // The callback shares ownership of the promise, so it stays valid wherever the service keeps it.
  // It must be called exactly once: a second call would throw, and without an answer get() keeps
  // waiting.
  auto answer = std::make_shared<std::promise<std::vector<std::string>>>();
  auto picked = answer->get_future();
  dialogs.show(request, [answer](std::vector<std::string> paths) { answer->set_value(std::move(paths)); });
  return picked.get();
}

bool is_local_path_answer(const std::string& answer) {
  if (answer.empty()) return false;
  if (answer[0] == '/') return true;
  std::size_t colon = answer.find(':');
  if (colon == std::string::npos || colon == 0) return true;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = answer[i];
    bool scheme_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!scheme_char) return true;
  }
  return false;
}

std::optional<std::string> usable_start_folder(const std::optional<std::string>& folder) {
  if (!folder || !is_absolute(*folder) || has_parent_dir(*folder)) return std::nullopt;
  return folder;
}

bool is_directory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool header_is_one(const CommandRequest& req, const char* name) {
  auto value = req.header(name);
  return value && *value == "1";
}

}  // namespace quillora_lib::files
