#pragma once
// What a command call looks like once the shell has taken it off the channel,
// and what goes back. Plain C++: command bodies never see GTK or WebKit.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "json.hpp"

namespace quillora_lib {

using Bytes = std::vector<std::uint8_t>;

struct CommandRequest {
  std::string name;
  // JSON arguments (an object) for JSON calls; empty object for raw calls.
  Json args = Json::object();
  // Raw body for calls sent as application/octet-stream.
  Bytes body;
  bool raw = false;
  // Request headers with lower-case names.
  std::map<std::string, std::string> headers;
  // Label of the calling window.
  std::string window = "main";

  std::optional<std::string> header(std::string_view name) const;
};

struct CommandReply {
  enum class Kind { Value, Raw, Failure };
  Kind kind = Kind::Value;
  Json json;    // the value (Kind::Value) or the failure value (Kind::Failure)
  Bytes bytes;  // Kind::Raw

  static CommandReply value(Json v = nullptr) { return {Kind::Value, std::move(v), {}}; }
  static CommandReply raw(Bytes b) { return {Kind::Raw, nullptr, std::move(b)}; }
  static CommandReply failure(Json v) { return {Kind::Failure, std::move(v), {}}; }
  bool ok() const { return kind != Kind::Failure; }
};

// Answers a call exactly once; may be invoked from any thread.
using Responder = std::function<void(CommandReply)>;

// Thrown by the argument readers; the dispatcher turns it into the argument
// error text and the body does not run.
class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(const std::string& command, const std::string& arg, const std::string& reason);
};

// Typed argument readers. Each throws ArgumentError when the key is missing
// or the value has the wrong type.
bool arg_bool(const CommandRequest& req, const char* key);
std::string arg_string(const CommandRequest& req, const char* key);
std::optional<std::string> arg_optional_string(const CommandRequest& req, const char* key);
std::vector<std::string> arg_string_list(const CommandRequest& req, const char* key);
std::uint32_t arg_u32(const CommandRequest& req, const char* key);
std::uint64_t arg_u64(const CommandRequest& req, const char* key);
double arg_number(const CommandRequest& req, const char* key);
const Json& arg_object(const CommandRequest& req, const char* key);
// A request header holding a decimal unsigned 32-bit number.
std::uint32_t header_u32(const CommandRequest& req, const char* key);

}  // namespace quillora_lib
