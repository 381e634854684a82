/*
 * Picks the app's own links out of arguments and URLs and gets them to the page. LaunchLinks holds
 * later links until the page first asks through current(), and after that hold_or_deliver emits
 * them as events. page_reloading returns to holding until the page asks again.
 */
#include "open_files/deep_links.hpp"

#include <cstdio>
#include <exception>

#include "open_files/file_args.hpp"

namespace quillora_lib::open_files {

bool is_own_link(std::string_view text, std::string_view scheme) {
  text = trim_space(text);
  // The size check guards the index. For scheme "abc", "ABC:x" has its colon at 3 and passes;
  // "abcd:x" has 'd' there and fails.
  if (scheme.empty() || text.size() <= scheme.size() || text[scheme.size()] != ':') return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char a = text[i], b = scheme[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

std::vector<std::string> links_in_arguments(const std::vector<std::string>& argv, std::string_view scheme) {
  std::vector<std::string> out;
  // Starts at 1 because argument 0 is by convention the program.
  for (size_t i = 1; i < argv.size(); ++i)
    if (is_own_link(argv[i], scheme)) out.emplace_back(trim_space(argv[i]));
  return out;
}

std::vector<std::string> links_in_urls(const std::vector<std::string>& urls, std::string_view scheme) {
  std::vector<std::string> out;
  for (const auto& url : urls)
    if (is_own_link(url, scheme)) out.emplace_back(trim_space(url));
  return out;
}

void LaunchLinks::set(std::vector<std::string> links) {
  std::lock_guard lock(mutex_);
  links_ = std::move(links);
}

std::optional<std::vector<std::string>> LaunchLinks::current() const {
  std::lock_guard lock(mutex_);
  // Set under the same lock that empties held_, so a link is either in this answer or seen as one
  // to emit. Launch links are returned on each call, held ones once.
  asked_ = true;
  std::vector<std::string> out = links_;
  out.insert(out.end(), held_.begin(), held_.end());
  held_.clear();
  if (out.empty()) return std::nullopt;
  return out;
}

void LaunchLinks::hold_or_deliver(EventSink& events, const std::vector<std::string>& links) {
  if (links.empty()) return;
  {
    std::lock_guard lock(mutex_);
    if (!asked_) {
      held_.insert(held_.end(), links.begin(), links.end());
      return;
    }
  }
  // Runs after the lock is given up, so the sink is never called under it.
  deliver_links(events, links);
}

void LaunchLinks::page_reloading() {
  std::lock_guard lock(mutex_);
  asked_ = false;
}

void deliver_links(EventSink& events, const std::vector<std::string>& links) {
  if (links.empty()) return;
  try {
    events.emit(kDeepLinkEvent, Json(links));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[quillora] failed to emit %s: %s\n", kDeepLinkEvent, e.what());
  }
}

}  // namespace quillora_lib::open_files
