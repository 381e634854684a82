#pragma once
// Native file dialogs as the commands see them. The shell shows them on the
// main thread; in builds with test hooks it can answer from a script instead.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillora_lib {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct DialogRequest {
  enum class Kind { OpenFile, SaveFile, PickFolder };
  Kind kind = Kind::OpenFile;
  std::string title;
  std::optional<std::string> default_folder;
  std::optional<std::string> suggested_name;
  std::vector<DialogFilter> filters;
  bool multiple = false;
};

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Calls done exactly once, on any thread, with the chosen path(s) or an
  // empty list when the user cancelled.
  virtual void show(const DialogRequest& request,
                    std::function<void(std::vector<std::string>)> done) = 0;
};

}  // namespace quillora_lib
