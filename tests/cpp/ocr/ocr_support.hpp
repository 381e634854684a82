/*
 * The helpers let a test run the crop reader without real models. ScriptedRig stores the bytes
 * "detector" and "recognizer" as the two model files, and ScriptedEngine turns the bytes it is
 * given back into that name, so a session finds its script through the content of its file. A run
 * is recorded first, then waits while its model is held, and is answered by the script last. A
 * test can therefore hold a model, start a read on another thread, wait until the run is recorded,
 * and let it go. One mutex and one condition variable serve all of these steps.
 */
#pragma once
// Text recognition on stand-ins: crops, recognizer logits spelling a text,
// requests, an engine whose two models answer what a test scripts, and a
// resource folder of tiny graphs on the real runtime.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "ocr/commands.hpp"
#include "ocr/read_text.hpp"
#include "support/model_fixture.hpp"
#include "support/tiny_onnx.hpp"

namespace ocr_support {

using namespace quillora_lib;

inline constexpr std::int64_t kClasses = 97;  // blank, 95 characters, one more

using Pixels = std::vector<std::uint8_t>;

// Four bytes a pixel, with the fourth at 255 as well. The width is widened before the
// multiplication, so the product is not computed in 32 bits.
inline Pixels white_crop(std::uint32_t w, std::uint32_t h) { return Pixels(std::size_t{w} * h * 4, 255); }

inline void fill(Pixels& p, std::uint32_t w, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1,
                 std::uint8_t value) {
  // x1 and y1 are exclusive, and the rectangle must lie inside the crop because nothing clips it.
  // Only the first three bytes of a pixel change: with w = 10, pixel (2, 1) starts at byte (10 +
  // 2) * 4 = 48, and byte 51 keeps its value.
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) p[(std::size_t{y} * w + x) * 4 + c] = value;
}

inline std::int64_t class_of(char c) {
  // Class 0 is the blank, so the first listed character is class 1. A character that is not listed
  // gives the list's size plus one, which for 95 characters is 96, still inside a row of 97.
  const auto& list = ocr::characters();
  return std::find(list.begin(), list.end(), std::string(1, c)) - list.begin() + 1;
}

// `steps` × 97 logits: each character of `text` on a step of its own with
// logit 10 against 0, blanks between and after.
inline std::vector<float> logits_spelling(const std::string& text, std::int64_t steps = 40) {
  std::vector<float> logits(static_cast<std::size_t>(steps * kClasses), 0.0f);
  for (std::int64_t t = 0; t < steps; ++t) {
    // Even steps carry characters and odd steps blanks: step 0 is text[0], step 2 is text[1]. The
    // blank keeps a doubled letter from looking like one long letter. Forty steps hold 20
    // characters, and the rest of a longer text is dropped.
    const std::size_t i = static_cast<std::size_t>(t) / 2;
    const std::int64_t k = t % 2 == 0 && i < text.size() ? class_of(text[i]) : 0;
    logits[static_cast<std::size_t>(t * kClasses + k)] = 10.0f;
  }
  return logits;
}
// The probability a logit of 10 has against 96 of 0.
inline float spelled_confidence() { return std::exp(10.0f) / (std::exp(10.0f) + 96.0f); }

// Headers go through untouched, so a test can leave one out or give it a bad value; the overload
// below fills in a complete set.
inline CommandRequest crop_request(std::map<std::string, std::string> headers, Pixels body) {
  CommandRequest r;
  r.name = "ocr_read_text_crop";
  r.raw = true;
  r.headers = std::move(headers);
  r.body = std::move(body);
  return r;
}
inline CommandRequest crop_request(std::uint32_t w, std::uint32_t h, const Pixels& body, std::uint32_t job = 1) {
  return crop_request({{"x-ql-job", std::to_string(job)}, {"x-ql-width", std::to_string(w)},
                       {"x-ql-height", std::to_string(h)}},
                      body);
}

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A run seen by the scripted engine: which model, the input's name, shape
// and values.
struct ModelRun {
  std::string model;
  std::string input;
  onnx::Shape shape;
  std::vector<float> values;
};

// Sessions are told apart by their model bytes ("detector", "recognizer").
// Each model answers through its script; a gate holds a model's runs until
// opened.
class ScriptedEngine : public onnx::Engine {
 public:
  using Script = std::function<onnx::Result<onnx::Outputs>(const ModelRun&)>;

  class ScriptedSession : public onnx::Session {
   public:
    // The session keeps a reference, so the engine must outlive it.
    ScriptedSession(ScriptedEngine& engine, std::string model) : engine_(engine), model_(std::move(model)) {}
    std::vector<std::string> input_names() const override { return {"first", "second"}; }
    onnx::Result<onnx::Outputs> run(const std::vector<onnx::Input>& inputs, onnx::RunOptions&) override {
      // The values are copied because the record stays in `runs` after the caller's buffer may be
      // gone.
      ModelRun r{model_, inputs.at(0).name, inputs.at(0).shape, {inputs[0].data, inputs[0].data + inputs[0].count}};
      Script script;
      {
        std::unique_lock lock(engine_.mutex);
        // Recorded before the gate, so wait_for_runs also counts a run that is still held.
        engine_.runs.push_back(r);
        engine_.changed.notify_all();
        engine_.changed.wait(lock, [&] { return !engine_.held.count(model_); });
        // Read after the gate opens, so a script set while the run was held is the one that
        // answers. The copy lets the script run without the lock, and it may then call the engine
        // itself.
        script = engine_.scripts[model_];
      }
      return script(r);
    }

   private:
    ScriptedEngine& engine_;
    std::string model_;
  };

  struct NoOptions : onnx::RunOptions {
    // Does nothing, so a held run ends its wait only through let_go.
    void terminate() override {}
  };

  onnx::Result<std::unique_ptr<onnx::Session>> open_session(const onnx::Bytes& model, int threads) override {
    std::lock_guard lock(mutex);
    std::string name(model.begin(), model.end());
    ++opened[name];
    last_threads = threads;
    return std::unique_ptr<onnx::Session>(std::make_unique<ScriptedSession>(*this, name));
  }
  onnx::Result<std::shared_ptr<onnx::RunOptions>> new_run_options() override {
    return std::shared_ptr<onnx::RunOptions>(std::make_shared<NoOptions>());
  }

  void script(const std::string& model, Script s) {
    std::lock_guard lock(mutex);
    scripts[model] = std::move(s);
  }
  void hold(const std::string& model) {
    std::lock_guard lock(mutex);
    held.insert(model);
  }
  void let_go(const std::string& model) {
    {
      std::lock_guard lock(mutex);
      held.erase(model);
    }
    changed.notify_all();
  }
  // Counts the runs of this model since the engine was made, not since the call, and has no time
  // limit.
  void wait_for_runs(const std::string& model, std::size_t n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] {
      return static_cast<std::size_t>(std::count_if(runs.begin(), runs.end(), [&](const ModelRun& r) {
               return r.model == model;
             })) >= n;
    });
  }
  std::vector<ModelRun> runs_of(const std::string& model) {
    std::lock_guard lock(mutex);
    std::vector<ModelRun> out;
    for (const auto& r : runs)
      if (r.model == model) out.push_back(r);
    return out;
  }

  // Guards the fields below. They are public, so a test that reads them while runs may be going on
  // must take it too.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, Script> scripts;
  std::set<std::string> held;
  std::vector<ModelRun> runs;
  std::map<std::string, int> opened;
  int last_threads = 0;
};

inline onnx::Outputs answer(onnx::Shape shape, std::vector<float> values) {
  return {{"out", std::move(shape), std::move(values), std::nullopt}};
}

// The two models as files of the test resource folder, named as shipped.
struct Models {
  model_fixture::ResourceFolder folder;
  ocr::OcrManifest manifest = ocr::parse_manifest(std::string(model_files::compiled_manifest("ai")));

  void put_detector(const std::string& bytes) {
    // The hash comes from the bytes just stored, which keeps the manifest and the file in step.
    manifest.models.ocrDetection.sha256 = folder.put("ai", manifest.models.ocrDetection.file, bytes);
  }
  void put_recognizer(const std::string& bytes) {
    manifest.models.ocrRecognitionEn.sha256 = folder.put("ai", manifest.models.ocrRecognitionEn.file, bytes);
  }
  ocr::Folders folders() const { return {folder.subject(), folder.ai()}; }
};

// The stand-in engine behind both models; the detector finds nothing and
// the recognizer spells "Color 12" unless a test scripts otherwise.
struct ScriptedRig {
  // The order matters: the members below are built from the models and the engine, and are
  // destroyed before them. The runtime's function captures `this`, so a rig must stay where it was
  // made.
  Models models;
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  subject::Runtime runtime{
      [this](const std::string&) -> std::variant<std::shared_ptr<onnx::Engine>, CommandError> { return engine; }};
  ocr::OcrState state{models.manifest, runtime};
  model_fixture::Events events;
  model_fixture::Log log;
  subject::ModelEnvironment env = model_fixture::environment(models.folder, events, log);

  ScriptedRig() {
    models.put_detector("detector");
    models.put_recognizer("recognizer");
    // The map has the input's own height and width, with 0.1 at each point.
    engine->script("detector", [](const ModelRun& r) {
      return onnx::Result<onnx::Outputs>(answer({1, 1, r.shape[2], r.shape[3]},
                                                std::vector<float>(static_cast<std::size_t>(r.shape[2] * r.shape[3]), 0.1f)));
    });
    engine->script("recognizer", [](const ModelRun&) {
      return onnx::Result<onnx::Outputs>(answer({1, 40, kClasses}, logits_spelling("Color 12")));
    });
  }
  CommandReply read(std::uint32_t w, std::uint32_t h, const Pixels& pixels) {
    return ocr::read_text_crop(state, env, crop_request(w, h, pixels));
  }
};

}  // namespace ocr_support
