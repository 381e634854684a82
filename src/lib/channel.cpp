/*
 * Reads channel references out of JSON arguments and wraps each in a Channel bound to the given
 * sink; a missing or malformed reference ends in an ArgumentError.
 */
#include "channel.hpp"

#include <cctype>
#include <cstring>

namespace quillora_lib {

std::optional<std::uint32_t> parse_channel_ref(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& s = value.get_ref<const std::string&>();
  std::size_t n = std::strlen(kChannelPrefix);
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; the range test after
  // the loop then rejects values such as 4294967296.
  if (s.compare(0, n, kChannelPrefix) != 0 || s.size() == n || s.size() > n + 10) return std::nullopt;
  std::uint64_t id = 0;
  for (std::size_t i = n; i < s.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    id = id * 10 + static_cast<unsigned>(s[i] - '0');
  }
  if (id > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

std::shared_ptr<Channel> arg_channel(const CommandRequest& req, const char* key, ChannelSink& sink) {
  if (!req.args.is_object() || !req.args.contains(key) || req.args.at(key).is_null())
    throw ArgumentError(req.name, key, "command " + req.name + " missing required key " + key);
  auto id = parse_channel_ref(req.args.at(key));
  if (!id) throw ArgumentError(req.name, key, "invalid channel reference");
  // The channel keeps a reference to the sink, so the sink must outlive it.
  return std::make_shared<Channel>(*id, sink);
}

}  // namespace quillora_lib
