#pragma once
// An ordered message channel to a page callback. The page creates the channel
// and passes it as a command argument; the command sends messages on it from
// any thread and the page's callback receives them in the order sent.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "command.hpp"
#include "json.hpp"

namespace quillora_lib {

class ChannelSink {
 public:
  virtual ~ChannelSink() = default;
  // Safe to call from any thread; a page that dropped the channel ignores it.
  virtual void deliver(std::uint32_t channel, std::uint64_t index, const Json& message) = 0;
};

class Channel {
 public:
  Channel(std::uint32_t id, ChannelSink& sink) : id_(id), sink_(sink) {}
  std::uint32_t id() const { return id_; }
  void send(const Json& message) { sink_.deliver(id_, next_.fetch_add(1), message); }

 private:
  std::uint32_t id_;
  ChannelSink& sink_;
  std::atomic<std::uint64_t> next_{0};
};

// How a channel travels in JSON arguments: "__quillora_channel__:<id>".
inline constexpr const char* kChannelPrefix = "__quillora_channel__:";

std::optional<std::uint32_t> parse_channel_ref(const Json& value);

// Reads a channel argument; throws ArgumentError like the other readers.
std::shared_ptr<Channel> arg_channel(const CommandRequest& req, const char* key, ChannelSink& sink);

}  // namespace quillora_lib
