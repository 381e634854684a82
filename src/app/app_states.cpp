/*
 * Fills the ManagedStates container with one shared, default-constructed instance of each start-up
 * state. register_commands later fetches the subject, face, ai and ocr states from it by type, so
 * register_app_states has to run first.
 */
#include "app/app_states.hpp"

#include <memory>

#include "ai/state.hpp"
#include "face/state.hpp"
#include "files/export_folder_grant.hpp"
#include "files/export_grant.hpp"
#include "files/instance_alive.hpp"
#include "lib/resource_table.hpp"
#include "ocr/state.hpp"
#include "open_files/pending_open_files.hpp"
#include "quit_guard/quit_gate.hpp"
#include "subject/state.hpp"

namespace quillora_lib {

// SpeechState and ListenSessions are left to register_commands, which manages them itself; adding
// either here as well would register its type twice.
void register_app_states(ManagedStates& states) {
  states.manage(std::make_shared<open_files::PendingOpenFiles>());
  states.manage(std::make_shared<quit_guard::QuitGate>());
  states.manage(std::make_shared<files::ExportGrant>());
  states.manage(std::make_shared<files::ExportFolderGrant>());
  states.manage(std::make_shared<files::InstanceAlive>());
  states.manage(std::make_shared<subject::SubjectState>());
  states.manage(std::make_shared<face::FaceState>());
  states.manage(std::make_shared<ai::AiState>());
  states.manage(std::make_shared<ocr::OcrState>());
  states.manage(std::make_shared<ResourceTable>());
}

}  // namespace quillora_lib
