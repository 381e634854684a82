#include "app_states.hpp"

#include <memory>

#include "files/export_folder_grant.hpp"
#include "files/export_grant.hpp"

namespace quillora_lib {

void register_app_states(ManagedStates& states) {
  // 1 PendingOpenFiles and 2 QuitGate are registered here by their area.
  states.manage(std::make_shared<files::ExportGrant>());
  states.manage(std::make_shared<files::ExportFolderGrant>());
  states.manage(std::make_shared<SubjectState>());
  states.manage(std::make_shared<FaceState>());
  states.manage(std::make_shared<AiState>());
  states.manage(std::make_shared<OcrState>());
}

}  // namespace quillora_lib
