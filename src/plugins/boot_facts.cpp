#include "plugins/boot_facts.hpp"

namespace quillora_lib::plugins {

Json platform_info_answer() { return Json{{"os", "linux"}}; }

Json boot_facts(const WellKnownFolders& folders, const std::string& version) {
  Json known = Json::object();
  // The names the page's path service uses for them.
  for (const char* name : {"AppConfig", "AppLocalData", "Document", "Home"})
    if (auto folder = well_known_folder(folders, name)) known[name] = *folder;
  return Json{{"os", platform_info_answer()["os"]}, {"version", version}, {"folders", std::move(known)}};
}

std::string boot_facts_script(const Json& facts) {
  // JSON is a JavaScript expression; text that is not UTF-8 is replaced rather than stopping the start.
  std::string literal = facts.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  return "window.__quilloraBootFacts = Object.freeze(JSON.parse(" +
         Json(literal).dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace) + "));";
}

}  // namespace quillora_lib::plugins
