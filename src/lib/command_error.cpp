/*
 * Turns a command error into the JSON object with its kind and message, the kind written as a
 * fixed lower-case word.
 */
#include "command_error.hpp"

namespace quillora_lib {

const char* CommandError::kind_word(Kind k) {
  switch (k) {
    case Kind::Invalid: return "invalid";
    case Kind::Unavailable: return "unavailable";
    case Kind::Failed: return "failed";
    case Kind::Cancelled: return "cancelled";
    case Kind::Forbidden: return "forbidden";
    case Kind::Offline: return "offline";
  }
  // Reached only by a value outside the enumerators; a new kind needs its own case above, or it is
  // reported as "failed".
  return "failed";
}

Json CommandError::to_json() const {
  Json j = Json::object();
  j["kind"] = kind_word(kind);
  j["message"] = message;
  return j;
}

}  // namespace quillora_lib
