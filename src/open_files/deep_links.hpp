#pragma once
// Links of the application's own scheme ("quillora:", any letter case),
// whatever route they came by: launch arguments, a second launch's arguments
// or the desktop's open request. They never become files; the page gets them
// as the event "deep-link" (a list of URLs) or, for the launch, by asking.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/events.hpp"

namespace quillora_lib::open_files {

inline constexpr const char* kDeepLinkEvent = "deep-link";

// True when the trimmed text starts with `scheme` and ":" in any letter case.
bool is_own_link(std::string_view text, std::string_view scheme);

// The own-scheme links among arguments after the first (trimmed), in order.
std::vector<std::string> links_in_arguments(const std::vector<std::string>& argv, std::string_view scheme);

// The own-scheme links among the URLs of a desktop open request.
std::vector<std::string> links_in_urls(const std::vector<std::string>& urls, std::string_view scheme);

// The links the application was started with, kept for the page to ask, and
// links that arrive before the page has asked, held for it as files are.
class LaunchLinks {
 public:
  void set(std::vector<std::string> links);
  // The launch's links, then those held since; nothing when there are none.
  // From now on new links go to the page as events.
  std::optional<std::vector<std::string>> current() const;
  // Links that arrived while running: held until the page asks, else sent.
  void hold_or_deliver(EventSink& events, const std::vector<std::string>& links);
  // A new page is loading: links are held again until it asks.
  void page_reloading();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> links_;
  mutable std::vector<std::string> held_;
  mutable bool asked_ = false;
};

// Sends links that arrived while running; an empty list sends nothing.
void deliver_links(EventSink& events, const std::vector<std::string>& links);

}  // namespace quillora_lib::open_files
