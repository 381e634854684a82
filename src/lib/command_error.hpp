#pragma once
#include <string>
#include <string_view>

#include "json.hpp"

namespace quillora_lib {

// The failure record of the image-model, chart-reading, web-font and speech
// commands. Serialises to exactly {kind, message} in that order.
struct CommandError {
  enum class Kind { Invalid, Unavailable, Failed, Cancelled, Forbidden, Offline };

  Kind kind;
  std::string message;

  CommandError(Kind k, std::string_view text) : kind(k), message(text) {}
  static CommandError forbidden(std::string_view text) { return {Kind::Forbidden, text}; }

  static const char* kind_word(Kind k);
  Json to_json() const;
};

}  // namespace quillora_lib
