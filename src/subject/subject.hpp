#pragma once
// Background removal on an on-device model, and what every image model
// shares: picture requests, the resampler, the running-job record, the
// model environment and the one ONNX Runtime of the process.
#include "subject/commands.hpp"
#include "subject/environment.hpp"
#include "subject/model.hpp"
#include "subject/prep.hpp"
#include "subject/request.hpp"
#include "subject/running_job.hpp"
#include "subject/runtime.hpp"
#include "subject/state.hpp"
