#pragma once
// Once per launch, what interrupted saves left behind is removed: empty chart
// files in the charts folder, and the hidden temporary files of saves cut
// short by a kill, in the charts folder and the program's own folders.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/charts_folder.hpp"

namespace quillora_lib::files {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// How old an empty chart or a dead writer's temporary file must be to go.
inline constexpr std::chrono::seconds kLeftoverAge{60};
// How deep the sweep goes below each of the program's own folders.
inline constexpr int kSweepDepth = 4;

// Removes, directly inside `folder`, regular files (links are not followed)
// whose extension is `extension` in any ASCII case, that are empty and were
// last modified at least `min_age` before `now`. Answers how many it removed.
std::size_t sweep_empty_charts(const std::string& folder, const std::string& extension,
                               std::chrono::system_clock::time_point now,
                               std::chrono::nanoseconds min_age);

// Removes, directly inside `folder`, the temporary files of interrupted
// saves (".<name>.ql-tmp-<pid>-<n>": regular files, links not followed) that
// were last modified at least `min_age` before `now` and whose process is not
// running, so a save in progress in another instance is never cut.
std::size_t sweep_leftover_temporaries(const std::string& folder, std::chrono::system_clock::time_point now,
                                       std::chrono::nanoseconds min_age);

// The same in `folder` and the folders below it, at most `depth` levels
// down; links are never followed.
std::size_t sweep_leftover_temporaries_below(const std::string& folder, std::chrono::system_clock::time_point now,
                                             std::chrono::nanoseconds min_age, int depth = kSweepDepth);

// Starts both sweeps of the current charts folder, and the sweep of
// temporaries in and below the program's own folders (configuration, local
// data, records: those of `charts.own()`) and `other_folders`, on a thread of
// its own; none when there is nothing to sweep or no thread could be started.
std::optional<std::thread> start_empty_chart_sweep(const ChartsFolder& charts, WallClock clock,
                                                   std::vector<std::string> other_folders = {});

// The start-up form: a detached sweep with a 60 s minimum age.
void sweep_empty_charts_at_launch(const ChartsFolder& charts, std::vector<std::string> other_folders = {},
                                  WallClock clock = [] { return std::chrono::system_clock::now(); });

}  // namespace quillora_lib::files
