#pragma once
// The program's own scheme: app://main/… serves the embedded web interface
// and carries every command (POST app://main/ipc/<name>).
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "assets/asset_table.hpp"
#include "assets/boot_warmup.hpp"
#include "assets/csp.hpp"
#include "lib/dispatcher.hpp"

namespace quillora_lib::shell {

inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppOrigin = "app://main";

struct SchemeServices {
  const assets::AssetTable* assets = nullptr;
  // The page's first files unpacked ahead of its first requests (see BootWarmup); none in tests.
  assets::BootWarmup* warmup = nullptr;
  assets::Policy policy;
  bool add_script_hashes = true;
  // Development builds: pages come from this server (e.g. http://localhost:1420).
  std::string dev_server;
  Dispatcher* dispatcher = nullptr;
  // The label of the window that holds `view` ("" when it is not ours).
  std::function<std::string(WebKitWebView*)> label_of;
  // Why the capability refuses a call; nothing when it may run.
  std::function<std::optional<std::string>(const CommandRequest&, bool own_page)> refuse;
};

void register_app_scheme(WebKitWebContext* context, SchemeServices& services);

// Whether `uri` is one of our own pages.
bool is_own_page(const char* uri);

}  // namespace quillora_lib::shell
