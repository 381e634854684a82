#pragma once
// The page's content security policy: the release and development policies
// and how the shell applies one to an HTML page it serves.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillora_lib::assets {

// Directive name → sources, in the order they are written out.
using Policy = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The policy of release builds. `web_host` is the maker's web host (pictures
// only). script-src carries 'wasm-unsafe-eval': WebKitGTK refuses to compile
// WebAssembly without it, and the recognizer and PDF decoders are WebAssembly.
Policy release_policy(const std::string& web_host);

// Development builds: the dev server's live-reload socket in connect-src,
// 'unsafe-inline' scripts, and no form-action.
Policy development_policy(const std::string& web_host, int dev_port);

// Adds `sources` to a directive (creating it when absent).
void add_sources(Policy& policy, const std::string& directive, const std::vector<std::string>& sources);

std::string to_header(const Policy& policy);

struct PreparedPage {
  std::string html;
  std::string policy;  // the header value
};

// Puts a fresh nonce on every inline <style> element and adds it to style-src,
// and adds the script hashes to script-src. `make_nonce` is given so that
// tests can supply fixed nonces.
PreparedPage prepare_page(std::string html, Policy policy, const std::vector<std::string>& script_hashes,
                          const std::function<std::string()>& make_nonce);

}  // namespace quillora_lib::assets
