#include "assets/boot_warmup.hpp"

#include <algorithm>

namespace quillora_lib::assets {

std::vector<std::string> boot_files_of(std::string_view html, std::string_view page_key) {
  // Only what the markup names in src="./assets/…" or href="./assets/…"; the
  // page's folder is the root of the table.
  std::string_view folder = page_key.substr(0, page_key.rfind('/') + 1);
  std::vector<std::string> out;
  for (std::string_view attribute : {"src=\"./assets/", "href=\"./assets/"}) {
    for (std::size_t at = html.find(attribute); at != std::string_view::npos; at = html.find(attribute, at + 1)) {
      std::size_t begin = at + attribute.size() - std::string_view("assets/").size();
      std::size_t end = html.find('"', begin);
      if (end == std::string_view::npos) break;
      std::string_view name = html.substr(begin, end - begin);
      // Plain file names only: nothing that climbs out of the folder or carries a query.
      if (name.find("..") != std::string_view::npos || name.find_first_of("?#\\") != std::string_view::npos) continue;
      std::string key = std::string(folder) + std::string(name);
      if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(std::move(key));
    }
  }
  return out;
}

void BootWarmup::start(std::string page_key, const std::function<void(std::function<void()>)>& run) {
  {
    std::lock_guard lock(mutex_);
    if (!pending_.insert(page_key).second) return;
    running_ = true;
  }
  run([this, page_key] {
    std::optional<Bytes> page = unpack(page_key);
    std::vector<std::string> files;
    if (page) files = boot_files_of(std::string_view(reinterpret_cast<const char*>(page->data()), page->size()), page_key);
    {
      std::lock_guard lock(mutex_);
      // The head's files are claimed before the page is handed out, so a request for one that
      // follows the page waits for it. A file already asked for (or never to be warmed twice)
      // stays with its first claim: served already is checked before claiming, since a claim
      // left on a file nobody unpacks would hold its next request (a reload after the web
      // process died asks for every one again) for good.
      std::erase_if(files, [this](const std::string& key) { return ready_.count(key) || !pending_.insert(key).second; });
      publish(page_key, std::move(page));
    }
    for (const auto& key : files) {
      std::optional<Bytes> bytes = unpack(key);
      std::lock_guard lock(mutex_);
      publish(key, std::move(bytes));
    }
    std::lock_guard lock(mutex_);
    running_ = false;
  });
}

std::optional<Bytes> BootWarmup::unpack(const std::string& key) const {
  try {
    return table_.get(key);
  } catch (...) {
    // Out of memory while unpacking: the claim is still let go, and the file served the ordinary way.
    return std::nullopt;
  }
}

void BootWarmup::publish(const std::string& key, std::optional<Bytes> bytes) {
  pending_.erase(key);
  ready_.emplace(key, std::move(bytes));
  unpacked_.notify_all();
}

std::optional<Bytes> BootWarmup::take(const std::string& key) {
  std::unique_lock lock(mutex_);
  unpacked_.wait(lock, [&] { return !pending_.count(key); });
  auto it = ready_.find(key);
  if (it == ready_.end()) {
    if (running_) ready_.emplace(key, std::nullopt);
    return std::nullopt;
  }
  std::optional<Bytes> bytes = std::move(it->second);
  // Kept as taken (empty), so the file is never unpacked here again.
  it->second.reset();
  return bytes;
}

}  // namespace quillora_lib::assets
