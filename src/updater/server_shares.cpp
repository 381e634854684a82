/*
 * Counts the requests in flight for each server under one mutex: take() adds one and hands out a
 * Share, whose destructor subtracts it through give_back().
 */
#include "updater/server_shares.hpp"

namespace quillora_lib::updater {

namespace {

// "scheme://authority" of a normalised URL.
std::string server_of(const Url& url) {
  const std::size_t authority = url.scheme.size() + 3;
  return url.text.substr(0, url.text.find_first_of("/?#", authority));
}

}  // namespace

std::optional<ServerShares::Share> ServerShares::take(const Url& url) {
  std::string server = server_of(url);
  std::lock_guard lock(mutex_);
  std::size_t& held = held_[server];
  if (held >= per_server_) return std::nullopt;
  ++held;
  return std::optional<Share>(std::in_place, this, std::move(server));
}

void ServerShares::give_back(const std::string& server) {
  std::lock_guard lock(mutex_);
  auto it = held_.find(server);
  if (it == held_.end()) return;
  // Dropping the entry at zero keeps idle servers from piling up in the map.
  if (--it->second == 0) held_.erase(it);
}

}  // namespace quillora_lib::updater
