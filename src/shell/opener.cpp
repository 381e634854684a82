/*
 * Adds one command that checks an address against the capability and then gives it to the
 * desktop's default handler, turning a refusal or a launch error into a failure reply.
 */
#include "shell/opener.hpp"

#include <gio/gio.h>

#include <cstdio>

namespace quillora_lib::shell {

// `capability` is captured by reference, so it must outlive the handler kept in `dispatcher`.
void register_opener(Dispatcher& dispatcher, const Capability& capability, bool dry_run) {
  // Sync: the launch is handed to the desktop at once on the main thread.
  dispatcher.add("plugin:opener|open_url", CommandMode::Sync, [&capability, dry_run](const CommandRequest& r) {
    std::string url = arg_string(r, "url");
    // Checked before the dry-run branch, so a test run gets the same refusals.
    if (!capability.url_allowed(url)) return CommandReply::failure(Json("not allowed to open url " + url));
    if (dry_run) {
      std::fprintf(stderr, "[quillora] test run: not opening %s\n", url.c_str());
      return CommandReply::value();
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      std::string text = error ? error->message : "no application to open it";
      if (error) g_error_free(error);
      return CommandReply::failure(Json("failed to open url: " + text));
    }
    return CommandReply::value();
  });
}

}  // namespace quillora_lib::shell
