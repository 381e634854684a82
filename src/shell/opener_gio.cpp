/*
 * Hands addresses and files to the desktop through GIO and starts the program again after its main
 * loop has ended. The calls return an empty optional when there is no error to report, otherwise
 * the error text. Showing a file asks the file manager over D-Bus and falls back to opening its
 * folder. A restart has two steps: the first records the request and ends the loop, the second
 * launches the program.
 */
#include "shell/opener_gio.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "plugins/os_error.hpp"
#include "plugins/path_plugin.hpp"
#include "shell/post_main.hpp"

namespace quillora_lib::shell {

namespace {

// Frees `error`, so the caller must not use it afterwards; null gives "failed".
std::string take_error(GError* error) {
  std::string text = error ? error->message : "failed";
  if (error) g_error_free(error);
  return text;
}

// Without the file manager's D-Bus service, the folder opens instead.
void open_folder_of(const std::string& path) {
  std::string folder = plugins::path_dirname(path);
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error))
    std::fprintf(stderr, "[quillora] cannot show %s: %s\n", folder.c_str(), take_error(error).c_str());
  g_free(uri);
}

}  // namespace

std::optional<std::string> GioOpener::open_url(const std::string& url) {
  if (dry_run_) {
    std::fprintf(stderr, "[quillora] test run: not opening %s\n", url.c_str());
    return std::nullopt;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return take_error(error);
  return std::nullopt;
}

std::optional<std::string> GioOpener::reveal(const std::string& path) {
  struct stat st {};
  // `lstat` does not follow a final link, so a link whose target is gone can still be shown.
  if (::lstat(path.c_str(), &st) != 0) return plugins::os_error_text(errno);
  if (dry_run_) {
    std::fprintf(stderr, "[quillora] test run: not showing %s\n", path.c_str());
    return std::nullopt;
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) return take_error(error);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    g_free(uri);
    open_folder_of(path);
    return std::nullopt;
  }
  const gchar* uris[] = {uri, nullptr};
  // The reply arrives after this method has returned, so the path needs its own heap copy, which
  // the callback frees on both outcomes.
  auto* pending = new std::string(path);
  // Success is returned without waiting for the reply; a failure or a 5000 ms timeout leads to the
  // folder instead. The variant copies the strings, so `uri` can be freed right after the call.
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> path(static_cast<std::string*>(data));
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply) g_variant_unref(reply);
        else open_folder_of(*path);
      },
      pending);
  g_object_unref(bus);
  g_free(uri);
  return std::nullopt;
}

std::optional<std::string> SpawnRestart::restart() {
  if (!program_) return std::string("the installed program could not be found");
  requested_ = true;
  // Posted, so the quit comes in a later turn of the loop, after the tasks already posted.
  post_main([] {
    if (GApplication* app = g_application_get_default()) g_application_quit(app);
  });
  return std::nullopt;
}

// Call only after `restart` has succeeded: that is where `program_` is checked, and it is
// dereferenced here unchecked.
void SpawnRestart::start_again() {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(program_->c_str()));
  for (const auto& a : args_) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error))
    std::fprintf(stderr, "[quillora] restart: %s\n", take_error(error).c_str());
}

}  // namespace quillora_lib::shell
