/*
 * Connects the page's text-recognition commands to the recognizer. A request is parsed first, then
 * the resource folders are found, then the crop is read, and the first step to fail gives the
 * reply. The handlers hold the state by reference, so it must outlive the dispatcher, while the
 * environment is copied into the handler.
 */
#include "ocr/commands.hpp"

#include <charconv>
#include <cstdlib>

#include "ai/state.hpp"
#include "ocr/read_text.hpp"
#include "subject/request.hpp"

namespace quillora_lib::ocr {

namespace {

// The confidence as the shortest text of its 32-bit value (0.9, not
// 0.8999999761581421).
Json confidence_number(float value) {
  char text[32];
  // to_chars writes no terminator and strtod needs one; the shortest text of a float is far below
  // 32 characters, so there is room for it.
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  *end = '\0';
  return std::strtod(text, nullptr);
}

CommandReply failure(const CommandError& error) { return CommandReply::failure(error.to_json()); }

}  // namespace

CommandReply read_text_crop(OcrState& state, const subject::ModelEnvironment& env, const CommandRequest& request) {
  auto parsed = subject::parse_request(request);
  if (auto* e = std::get_if<CommandError>(&parsed)) return failure(*e);
  // Refers into `parsed`, which therefore has to live until the reading is done.
  const subject::PictureRequest& crop = std::get<subject::PictureRequest>(parsed);
  auto folders = ai::resource_folders(env);
  if (auto* e = std::get_if<CommandError>(&folders)) return failure(*e);
  auto reading = read_text(state, std::get<Folders>(folders), crop.pixels.data(), crop.width, crop.height,
                           env.thread_count());
  if (auto* e = std::get_if<CommandError>(&reading)) return failure(*e);
  const Reading& r = std::get<Reading>(reading);
  Json answer = Json::object();
  answer["text"] = r.text;
  answer["confidence"] = confidence_number(r.confidence);
  return CommandReply::value(std::move(answer));
}

void register_ocr_commands(Dispatcher& dispatcher, OcrState& state, subject::ModelEnvironment env) {
  dispatcher.add("ocr_read_text_crop", CommandMode::Async, [&state, env](const CommandRequest& request) {
    // Exceptions become an ordinary failure reply here and don't reach the dispatcher.
    try {
      return read_text_crop(state, env, request);
    } catch (const std::exception& e) {
      return failure({CommandError::Kind::Failed, e.what()});
    } catch (...) {
      return failure({CommandError::Kind::Failed, "text recognition stopped unexpectedly"});
    }
  });
  // Inline: releasing never waits behind the work queue.
  dispatcher.add("ocr_release", CommandMode::Sync, [&state](const CommandRequest&) {
    release(state);
    return CommandReply::value(nullptr);
  });
}

}  // namespace quillora_lib::ocr
