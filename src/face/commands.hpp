#pragma once
// face_run and face_release: every run of one picture in one raw request,
// their raw outputs in one raw answer.
#include <string>

#include "face/state.hpp"
#include "lib/command.hpp"
#include "lib/dispatcher.hpp"
#include "subject/environment.hpp"

namespace quillora_lib::face {

// The whole job of one request (see register_face_commands); the answer's
// bytes or the failure.
std::variant<Bytes, CommandError> face_run(FaceState& state, const subject::ModelEnvironment& env,
                                           const CommandRequest& request);

// Frees the detectors and forgets a remembered load failure.
void face_release(FaceState& state);

void register_face_commands(Dispatcher& dispatcher, FaceState& state, subject::ModelEnvironment env);

}  // namespace quillora_lib::face
