/*
 * Builds the Json error for a value of the wrong kind, naming the kind found, with the value
 * itself for booleans, numbers and strings, before the kind that was wanted.
 */
#include "updater/json_reading.hpp"

namespace quillora_lib::updater {

namespace {

// A value's kind as the reader names it.
std::string unexpected(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "unit value";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      // dump() adds the quotes and escapes itself, so no backquotes are put round it.
      return "string " + v.dump();
    case Json::value_t::array:
      return "sequence";
    // Objects land here, with any kind not listed above.
    default:
      return "map";
  }
}

}  // namespace

Error type_error(const Json& v, const std::string& expected) {
  return error(ErrorKind::Json, "invalid type: " + unexpected(v) + ", expected " + expected);
}

}  // namespace quillora_lib::updater
