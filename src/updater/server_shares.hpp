#pragma once
// A limit on the release checks that wait on one server at a time. Checks
// block a thread while they wait; a server that never answers may hold only
// a share of them, so checks against it fail at once past its share and
// every other check is still answered.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "updater/url.hpp"

namespace quillora_lib::updater {

inline constexpr std::size_t kChecksPerServer = 2;

class ServerShares {
 public:
  explicit ServerShares(std::size_t per_server = kChecksPerServer) : per_server_(per_server) {}

  // Held while a request waits on its server; given back when dropped.
  class Share {
   public:
    Share(ServerShares* owner, std::string server) : owner_(owner), server_(std::move(server)) {}
    Share(Share&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), server_(std::move(other.server_)) {}
    Share& operator=(Share&&) = delete;
    Share(const Share&) = delete;
    ~Share() {
      if (owner_) owner_->give_back(server_);
    }

   private:
    ServerShares* owner_;
    std::string server_;
  };

  // A share of `url`'s server (scheme, host and port), or nothing when its
  // requests already hold them all.
  std::optional<Share> take(const Url& url);
  std::size_t per_server() const { return per_server_; }

 private:
  void give_back(const std::string& server);

  const std::size_t per_server_;
  std::mutex mutex_;
  std::map<std::string, std::size_t> held_;
};

}  // namespace quillora_lib::updater
