#pragma once
// Calling an operation through a dispatcher, as the page's channel does, and
// waiting for its one answer.
#include <future>
#include <string>

#include "lib/dispatcher.hpp"

namespace quillora_test {

inline quillora_lib::CommandRequest json_call(std::string name, quillora_lib::Json args) {
  quillora_lib::CommandRequest req;
  req.name = std::move(name);
  req.args = std::move(args);
  return req;
}

// A raw body with the "path" and "options" headers of the file writes.
inline quillora_lib::CommandRequest raw_call(std::string name, const std::string& path, const std::string& body,
                                             const quillora_lib::Json& options = quillora_lib::Json::object()) {
  quillora_lib::CommandRequest req;
  req.name = std::move(name);
  req.raw = true;
  req.body.assign(body.begin(), body.end());
  req.headers["path"] = path;
  req.headers["options"] = options.dump();
  return req;
}

inline quillora_lib::CommandReply answer_of(quillora_lib::Dispatcher& dispatcher, quillora_lib::CommandRequest req) {
  std::promise<quillora_lib::CommandReply> done;
  bool handled = dispatcher.dispatch(std::move(req), [&](quillora_lib::CommandReply r) { done.set_value(std::move(r)); });
  if (!handled) return quillora_lib::CommandReply::failure("not handled");
  return done.get_future().get();
}

}  // namespace quillora_test
