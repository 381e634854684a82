#pragma once
// The image tools on a stand-in runtime: every model of the compiled-in "ai"
// manifest present in a resource folder of its own, and a state over them.
#include <memory>
#include <string>

#include "ai/ai.hpp"
#include "support/fake_engine.hpp"
#include "support/model_fixture.hpp"

namespace model_fixture {

struct AiRig {
  ResourceFolder folder;
  std::shared_ptr<::fake::FakeEngine> engine = std::make_shared<::fake::FakeEngine>();
  quillora_lib::subject::Runtime runtime{
      [this](const std::string&) -> std::variant<std::shared_ptr<quillora_lib::onnx::Engine>, quillora_lib::CommandError> {
        return engine;
      }};
  quillora_lib::ai::models::Manifest manifest =
      quillora_lib::ai::models::parse_manifest(std::string(quillora_lib::model_files::compiled_manifest("ai")));
  std::unique_ptr<quillora_lib::ai::AiState> state;
  Events events;
  Log log;
  quillora_lib::subject::ModelEnvironment env = environment(folder, events, log);

  AiRig() {
    for (auto& entry : manifest.models) entry.sha256 = folder.put("ai", entry.file, entry.file);
    state = std::make_unique<quillora_lib::ai::AiState>(manifest, runtime);
  }
};

}  // namespace model_fixture
