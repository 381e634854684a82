#pragma once
// Background removal's commands: `subject_find` (a raw picture request,
// answered with a "QLM1" mask frame and "subject-progress" events on the
// way), `subject_cancel` {job} and `subject_release`.
#include <cstdint>
#include <variant>
#include <vector>

#include "lib/dispatcher.hpp"
#include "subject/environment.hpp"
#include "subject/request.hpp"
#include "subject/state.hpp"

namespace quillora_lib::subject {

inline constexpr const char* kProgressEvent = "subject-progress";

// The body of one job, on a blocking thread: progress, the model (loaded by
// the first job), the run, the mask frame. The cancel flag is read before
// loading, before the run and after it.
std::variant<std::vector<std::uint8_t>, CommandError> find_job(SubjectState& state, const ModelEnvironment& env,
                                                               PictureRequest request, const CancelFlag& cancel);

CommandReply subject_find(SubjectState& state, const ModelEnvironment& env, const CommandRequest& request);
void subject_cancel(SubjectState& state, std::uint32_t job);
// Stops the running job, waits for it, closes the model and forgets a load failure.
void subject_release(SubjectState& state);

void register_subject_commands(Dispatcher& dispatcher, SubjectState& state, ModelEnvironment env);

}  // namespace quillora_lib::subject
