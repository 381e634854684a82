// face_run of a six-run plan (the plan of a picture of 400 px or more) on the
// shipped detectors and the real runtime. Figures are ms per request; the
// first load of the detectors happens before timing starts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "face/commands.hpp"

namespace {

using namespace quillora_lib;

void BM_FaceRunSixRuns(benchmark::State& state) {
  std::ifstream in(std::string(QUILLORA_RESOURCES_DIR) + "/subject/MANIFEST.json");
  std::stringstream text;
  text << in.rdbuf();
  Json runtime = Json::parse(text.str()).at("runtime");
  subject::Runtime cell([runtime](const std::string& folder) { return subject::init_runtime(folder, runtime, "linux-x86_64"); });
  face::FaceState face_state(face::MANIFEST(), cell);
  subject::ModelEnvironment env;
  env.resource_folder = [] { return std::optional<std::string>(QUILLORA_RESOURCES_DIR); };
  env.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  env.threads = [] { return 2; };
  CommandRequest r;
  r.name = "face_run";
  r.raw = true;
  r.headers = {{"x-ql-plan", "full,short,full,full,full,full"}};
  std::size_t floats = 5 * face::MANIFEST().entry(face::Model::Full).input_floats() +
                       face::MANIFEST().entry(face::Model::Short).input_floats();
  std::vector<float> values(floats);
  for (std::size_t i = 0; i < floats; ++i) values[i] = static_cast<float>((i * 37) % 255) / 127.5f - 1.0f;
  r.body.resize(floats * 4);
  std::memcpy(r.body.data(), values.data(), r.body.size());
  auto first = face::face_run(face_state, env, r);
  if (auto* e = std::get_if<CommandError>(&first)) {
    state.SkipWithError(e->message.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(face::face_run(face_state, env, r));
}
BENCHMARK(BM_FaceRunSixRuns)->Unit(benchmark::kMillisecond);

}  // namespace
