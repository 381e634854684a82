#pragma once
// Once per launch, empty chart files (left behind when an exclusive save
// reserved a name and the program stopped before the content arrived) are
// removed from the charts folder.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "files/charts_folder.hpp"

namespace quillora_lib::files {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Removes, directly inside `folder`, regular files (links are not followed)
// whose extension is `extension` in any ASCII case, that are empty and were
// last modified at least `min_age` before `now`. Answers how many it removed.
std::size_t sweep_empty_charts(const std::string& folder, const std::string& extension,
                               std::chrono::system_clock::time_point now,
                               std::chrono::nanoseconds min_age);

// Starts the sweep of the current charts folder on its own thread; none when
// there is no charts folder or no thread could be started.
std::optional<std::thread> start_empty_chart_sweep(const ChartsFolder& charts, WallClock clock);

// The start-up form: a detached sweep with a 60 s minimum age.
void sweep_empty_charts_at_launch(const ChartsFolder& charts,
                                  WallClock clock = [] { return std::chrono::system_clock::now(); });

}  // namespace quillora_lib::files
