/*
 * Builds the content security policy as an ordered list of directives, loosens it for development
 * and writes it out as one header value. prepare_page ties a policy to a page: it puts nonces into
 * the HTML, adds the same nonces and the given script hashes to its own copy of the policy, and
 * returns both. The two belong together, since the nonces in one must match those in the other.
 */
#include "assets/csp.hpp"

#include <algorithm>
#include <cctype>

namespace quillora_lib::assets {

Policy release_policy(const std::string& web_host) {
  return {
      {"base-uri", {"'self'"}},
      {"connect-src", {"'self'"}},
      {"default-src", {"'self'"}},
      {"font-src", {"'self'", "data:"}},
      {"form-action", {"'none'"}},
      {"img-src", {"'self'", "data:", "blob:", "https://" + web_host}},
      {"object-src", {"'none'"}},
      {"script-src", {"'self'", "'wasm-unsafe-eval'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"worker-src", {"'self'", "blob:"}},
  };
}

Policy development_policy(const std::string& web_host, int dev_port) {
  Policy p = release_policy(web_host);
  std::string port = std::to_string(dev_port);
  add_sources(p, "connect-src", {"ws://localhost:" + port, "ws://127.0.0.1:" + port});
  add_sources(p, "script-src", {"'unsafe-inline'"});
  // form-action does not fall back to default-src, so removing it lifts the limit on form targets
  // altogether.
  p.erase(std::remove_if(p.begin(), p.end(), [](const auto& d) { return d.first == "form-action"; }),
          p.end());
  return p;
}

void add_sources(Policy& policy, const std::string& directive, const std::vector<std::string>& sources) {
  for (auto& [name, list] : policy) {
    if (name == directive) {
      list.insert(list.end(), sources.begin(), sources.end());
      return;
    }
  }
  policy.emplace_back(directive, sources);
}

std::string to_header(const Policy& policy) {
  std::string out;
  for (const auto& [name, sources] : policy) {
    if (!out.empty()) out += "; ";
    out += name;
    for (const auto& s : sources) out += " " + s;
  }
  return out;
}

namespace {

// Start of the next "<style" tag (any case) at or after `from`.
std::size_t find_style_tag(const std::string& html, std::size_t from) {
  for (std::size_t i = html.find('<', from); i != std::string::npos; i = html.find('<', i + 1)) {
    // With fewer than six characters left, neither this bracket nor a later one can begin a style
    // tag.
    if (i + 6 > html.size()) return std::string::npos;
    std::string word = html.substr(i + 1, 5);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (word != "style") continue;
    // The character after the name must end it, so a longer name such as "styled" is passed over.
    // A tag cut off at the end of the text yields '\0' and is not counted either.
    char next = i + 6 < html.size() ? html[i + 6] : '\0';
    if (next == '>' || next == '/' || std::isspace(static_cast<unsigned char>(next))) return i;
  }
  return std::string::npos;
}

}  // namespace

PreparedPage prepare_page(std::string html, Policy policy, const std::vector<std::string>& script_hashes,
                          const std::function<std::string()>& make_nonce) {
  std::vector<std::string> nonces;
  for (std::size_t at = find_style_tag(html, 0); at != std::string::npos;
       at = find_style_tag(html, at + 1)) {
    std::string nonce = make_nonce();
    // The offset of 6 skips the bracket and the word "style", so the nonce becomes the first
    // attribute and existing ones follow it. It is inserted unescaped, so make_nonce must return
    // text without quotes.
    html.insert(at + 6, " nonce=\"" + nonce + "\"");
    nonces.push_back("'nonce-" + nonce + "'");
  }
  // The checks for empty lists matter because add_sources creates an absent directive, and a
  // directive with no sources allows nothing.
  if (!nonces.empty()) add_sources(policy, "style-src", nonces);
  if (!script_hashes.empty()) add_sources(policy, "script-src", script_hashes);
  return {std::move(html), to_header(policy)};
}

}  // namespace quillora_lib::assets
