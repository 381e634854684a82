#include "app_states.hpp"

#include <memory>

namespace quillora_lib {

void register_app_states(ManagedStates& states) {
  // 1 PendingOpenFiles, 2 QuitGate, 3 ExportGrant and 4 ExportFolderGrant are
  // registered here by their areas, ahead of the image-model states.
  states.manage(std::make_shared<SubjectState>());
  states.manage(std::make_shared<FaceState>());
  states.manage(std::make_shared<AiState>());
  states.manage(std::make_shared<OcrState>());
}

}  // namespace quillora_lib
