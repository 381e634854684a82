/*
 * Builds the services behind the page's plugin commands and ties them to one window. One object
 * owns the opener, restart control, window operations, file plugin and shell plugin, and lends
 * them to each other by pointer or reference. Registration adds their commands to the dispatcher;
 * attaching comes later, once the window exists, and clears per-page state whenever a new load
 * starts. The free functions at the end let callers use the object through a handle without seeing
 * its definition.
 */
#include "shell/plugin_operations.hpp"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "plugins/boot_facts.hpp"
#include "plugins/dialog_answers.hpp"
#include "plugins/fs_plugin.hpp"
#include "plugins/path_plugin.hpp"
#include "plugins/shell_plugins.hpp"
#include "lib/resource_table.hpp"
#include "shell/opener_gio.hpp"
#include "shell/window_ops.hpp"

namespace quillora_lib::shell {

class PluginOperations {
 public:
  // `program` is copied into `restart_` and not moved, because `folders_of` reads it again two
  // members later.
  PluginOperations(AppContext& context, Capability& capability, MainWindow& window, std::optional<std::string> program,
                   bool test_run)
      : window_(window),
        window_ops_(window),
        opener_(test_run),
        restart_(program, context.launch_args),
        folders_(folders_of(context.paths, program)),
        version_(context.config.version),
        fs_([&capability](const std::string& op, const std::string& path, FinalLink final, PathReach reach) {
              return capability.checked_path(op, path, final, reach);
            },
            &context.events, context.states.shared<ResourceTable>()),
        resources_(context.states.shared<ResourceTable>()),
        shell_(services(context, capability, window)) {
    fs_.set_base_dirs([this](const std::string& name) { return plugins::well_known_folder(folders_, name); });
    // The window keeps this callback with `this` inside, so the object must stay at one address
    // and outlive any link the window passes on. The address is checked here because `GioOpener`
    // applies no rule of its own.
    window_.set_link_opener([this, &capability](const std::string& url) {
      if (!capability.url_allowed(url)) {
        std::fprintf(stderr, "[quillora] a link to a new window was not opened: its address is not allowed\n");
        return;
      }
      if (auto error = opener_.open_url(url)) std::fprintf(stderr, "[quillora] could not open a link: %s\n", error->c_str());
    });
  }

  void register_operations(Dispatcher& d) {
    plugins::register_path_operations(d, folders_);
    fs_.register_operations(d);
    register_resource_operations(d, resources_);
    shell_.register_operations(d);
  }

  std::string boot_facts_script() const { return plugins::boot_facts_script(plugins::boot_facts(folders_, version_)); }

  bool restart_if_requested() {
    if (!restart_.requested()) return false;
    restart_.start_again();
    return true;
  }

  void attach() {
    window_ops_.attach();
    if (WebKitWebView* view = window_.view())
      g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         // A load start also covers a reload, so files and listeners of the page
                         // being left are released before the next page can ask for its own. Later
                         // stages of the same load must not clear what the new page has opened.
                         // The handler is never disconnected, so this object has to outlive the
                         // view's signals.
                         if (event != WEBKIT_LOAD_STARTED) return;
                         auto* p = static_cast<PluginOperations*>(self);
                         p->fs_.close_all();
                         p->shell_.forget_listeners();
                       }),
                       this);
  }

 private:
  // Runs while the members are still being built, so it works from its arguments alone. Without a
  // program, `resources` keeps its default value.
  static plugins::WellKnownFolders folders_of(const AppPaths& paths, const std::optional<std::string>& program) {
    plugins::WellKnownFolders f;
    f.config = paths.config_dir;
    f.local_data = paths.local_data_dir;
    f.documents = paths.documents_dir;
    f.home = g_get_home_dir();
    // The interface's resources are built into the program; its folder stands in.
    if (program) f.resources = plugins::path_dirname(*program);
    f.temp = g_get_tmp_dir();
    return f;
  }

  // Called from the initialiser of `shell_`. It stores addresses of sibling members, not copies,
  // so a restart asked for through `shell_` sets the flag that `restart_if_requested` reads.
  plugins::ShellServices services(AppContext& context, Capability& capability, MainWindow& window) {
    plugins::ShellServices s;
    // The last field is the version of the WebKit library in use at run time, joined with dots:
    // parts 1, 2 and 3 give "1.2.3".
    s.app = {context.config.product_name, context.config.version, context.config.identifier,
             std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
                 std::to_string(webkit_get_micro_version())};
    s.dialogs = &window.dialogs();
    s.file_scope = &capability.file_scope();
    s.url_allowed = [&capability](const std::string& url) { return capability.url_allowed(url); };
    s.events = &context.events;
    s.window = &window_ops_;
    s.opener = &opener_;
    s.process = &restart_;
    return s;
  }

  // Members are initialised in this order, whatever the constructor's list says. `folders_` must
  // stay above `fs_`, whose lookup reads it, and `shell_` stays last because it receives pointers
  // to the members above; being destroyed first, it never outlives them.
  MainWindow& window_;
  WindowOps window_ops_;
  GioOpener opener_;
  SpawnRestart restart_;
  plugins::WellKnownFolders folders_;
  std::string version_;
  plugins::FsPlugin fs_;
  std::shared_ptr<ResourceTable> resources_;
  plugins::ShellPlugins shell_;
};

PluginOperationsHandle register_plugin_operations(Dispatcher& dispatcher, AppContext& context, Capability& capability,
                                                  MainWindow& window, std::optional<std::string> program,
                                                  bool test_run) {
  PluginOperationsHandle ops(new PluginOperations(context, capability, window, std::move(program), test_run));
  ops->register_operations(dispatcher);
#ifdef QUILLORA_TEST_HOOKS
  // Tests never wait on a real dialog: the answers come from this file.
  if (const char* file = std::getenv("QUILLORA_DIALOG_ANSWERS")) {
    std::string error;
    if (auto answers = plugins::load_dialog_answers(file, error)) {
      window.dialogs().script_all();
      for (auto& a : *answers) window.dialogs().queue_answer(std::move(a));
    } else {
      std::fprintf(stderr, "[quillora] %s\n", error.c_str());
    }
  }
#endif
  return ops;
}

// Defined here, where the class is complete, so the handle can be held and destroyed by code that
// sees just the forward declaration.
void PluginOperationsDeleter::operator()(PluginOperations* p) const { delete p; }

void attach_plugin_operations(PluginOperations& ops) { ops.attach(); }

bool restart_if_requested(PluginOperations& ops) { return ops.restart_if_requested(); }

std::string boot_facts_script(const PluginOperations& ops) { return ops.boot_facts_script(); }

}  // namespace quillora_lib::shell
