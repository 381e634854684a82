/*
 * Turns the loosely typed arguments and headers of a call into C++ values, or throws an
 * ArgumentError that names the command and the key. Most readers go through require for presence
 * and then check the JSON type themselves, reporting a mismatch through wrong_type. Values are not
 * coerced between strings, booleans and numbers.
 */
#include "command.hpp"

#include <limits>

namespace quillora_lib {

// The lookup is exact and the stored names are lower-case, so ask with a lower-case name.
std::optional<std::string> CommandRequest::header(std::string_view name) const {
  auto it = headers.find(std::string(name));
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

ArgumentError::ArgumentError(const std::string& command, const std::string& arg,
                             const std::string& reason)
    : std::runtime_error("invalid args `" + arg + "` for command `" + command + "`: " + reason) {}

namespace {

// An explicit null counts as missing. The result refers into req.args, so it is valid only while
// the request lives unchanged; arg_object passes the same reference on.
const Json& require(const CommandRequest& req, const char* key) {
  if (!req.args.is_object() || !req.args.contains(key) || req.args.at(key).is_null())
    throw ArgumentError(req.name, key, "command " + req.name + " missing required key " + key);
  return req.args.at(key);
}

[[noreturn]] void wrong_type(const CommandRequest& req, const char* key, const char* expected,
                             const Json& got) {
  throw ArgumentError(req.name, key,
                      std::string("invalid type: ") + got.type_name() + ", expected " + expected);
}

}  // namespace

bool arg_bool(const CommandRequest& req, const char* key) {
  const Json& v = require(req, key);
  if (!v.is_boolean()) wrong_type(req, key, "a boolean", v);
  return v.get<bool>();
}

std::string arg_string(const CommandRequest& req, const char* key) {
  const Json& v = require(req, key);
  if (!v.is_string()) wrong_type(req, key, "a string", v);
  return v.get<std::string>();
}

// Only absence and null give nothing; a present value of another type still throws.
std::optional<std::string> arg_optional_string(const CommandRequest& req, const char* key) {
  if (!req.args.is_object() || !req.args.contains(key) || req.args.at(key).is_null())
    return std::nullopt;
  const Json& v = req.args.at(key);
  if (!v.is_string()) wrong_type(req, key, "a string", v);
  return v.get<std::string>();
}

std::vector<std::string> arg_string_list(const CommandRequest& req, const char* key) {
  const Json& v = require(req, key);
  if (!v.is_array()) wrong_type(req, key, "a sequence", v);
  std::vector<std::string> out;
  for (const auto& item : v) {
    // One item of another type fails the whole call, and the message names that item's type. An
    // empty list is accepted.
    if (!item.is_string()) wrong_type(req, key, "a sequence of strings", item);
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::uint64_t arg_u64(const CommandRequest& req, const char* key) {
  const Json& v = require(req, key);
  if (!v.is_number_unsigned()) {
    // A non-negative number may also be stored as a signed integer, for example when C++ code
    // built the JSON. -1 is refused, and so is 5.0, which is a floating-point value.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::uint64_t>();
    wrong_type(req, key, "an unsigned integer", v);
  }
  return v.get<std::uint64_t>();
}

std::uint32_t arg_u32(const CommandRequest& req, const char* key) {
  std::uint64_t n = arg_u64(req, key);
  // Refuses 4294967296 instead of letting the cast below cut it to 0.
  if (n > std::numeric_limits<std::uint32_t>::max())
    throw ArgumentError(req.name, key, "number out of range for u32");
  return static_cast<std::uint32_t>(n);
}

double arg_number(const CommandRequest& req, const char* key) {
  const Json& v = require(req, key);
  // Integers pass as well and are converted to double.
  if (!v.is_number()) wrong_type(req, key, "a number", v);
  return v.get<double>();
}

std::uint32_t header_u32(const CommandRequest& req, const char* key) {
  auto text = req.header(key);
  if (!text) throw ArgumentError(req.name, key, "command " + req.name + " missing required header " + key);
  // Decimal digits only: no sign, no blanks, no hex, nothing after the number.
  std::uint64_t n = 0;
  // Ten digits hold the largest 32-bit value. For longer text the sum below may wrap, but ok is
  // already false by then, so the wrapped value is not used.
  bool ok = !text->empty() && text->size() <= 10;
  for (char c : *text) {
    if (c < '0' || c > '9') ok = false;
    else n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!ok || n > std::numeric_limits<std::uint32_t>::max())
    throw ArgumentError(req.name, key, "header " + std::string(key) + " is not an unsigned 32-bit number");
  return static_cast<std::uint32_t>(n);
}

const Json& arg_object(const CommandRequest& req, const char* key) {
  const Json& v = require(req, key);
  if (!v.is_object()) wrong_type(req, key, "a map", v);
  return v;
}

}  // namespace quillora_lib
