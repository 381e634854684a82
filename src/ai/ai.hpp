#pragma once
// The image tools on on-device models: picture requests and "QLI1" frames,
// the five model kinds and their manifest, AiState with its one-job-at-a-time
// runner and cancellation, and the commands.
#include "ai/commands.hpp"
#include "ai/models.hpp"
#include "ai/prep.hpp"
#include "ai/request.hpp"
#include "ai/state.hpp"
#include "ai/tools.hpp"
