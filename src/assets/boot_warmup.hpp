#pragma once
// The page's first files unpacked ahead of its first requests. Between asking
// for the page and its first request the web process starts (a few hundred
// milliseconds); meanwhile a worker unpacks the page and the scripts and
// styles its head names, so that serving them does not hold the main thread
// while the page waits. Each unpacked file is handed out once and then
// dropped: no unpacked copy outlives the start.
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"

namespace quillora_lib::assets {

// The files a page's markup names under "./assets/" (its scripts, module
// preloads and styles), as keys of the asset table, in the order they appear.
std::vector<std::string> boot_files_of(std::string_view html, std::string_view page_key);

class BootWarmup {
 public:
  explicit BootWarmup(const AssetTable& table) : table_(table) {}

  // Unpacks `page_key`, then the files its markup names, on `run` (another
  // thread). Keys are claimed now, so a request that comes before a file is
  // unpacked waits for it rather than unpacking it twice.
  void start(std::string page_key, const std::function<void(std::function<void()>)>& run);

  // The unpacked bytes of `key`, once, waiting while its unpacking is under
  // way; nothing for a key never warmed, already taken, or damaged (the
  // caller then serves it the ordinary way).
  std::optional<Bytes> take(const std::string& key);

 private:
  std::optional<Bytes> unpack(const std::string& key) const;
  // Hands `key`'s bytes (or nothing) to its waiting and later requests; the mutex is held.
  void publish(const std::string& key, std::optional<Bytes> bytes);

  const AssetTable& table_;
  std::mutex mutex_;
  std::condition_variable unpacked_;
  std::set<std::string> pending_;
  // Unpacked files by key; a taken one stays as an empty entry so it is never
  // unpacked again (and, while the warm-up runs, so is a file served the
  // ordinary way before the warm-up reached it).
  std::map<std::string, std::optional<Bytes>> ready_;
  bool running_ = false;
};

}  // namespace quillora_lib::assets
