#pragma once
// Where native modules send events for the page. The shell implements it
// (posting to the main thread); tests record what was sent.
#include <string>

#include "json.hpp"

namespace quillora_lib {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Safe to call from any thread.
  virtual void emit(const std::string& name, const Json& payload) = 0;
};

}  // namespace quillora_lib
