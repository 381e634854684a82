#pragma once
// The program's assembly of managed states, registered once at start-up in a
// fixed order.
#include "lib/managed_states.hpp"

namespace quillora_lib {

// The image-model states (subject::SubjectState, face::FaceState,
// ai::AiState and ocr::OcrState live in their areas). Nothing is loaded and
// no job runs until their commands arrive; each guards its data with its
// own lock.

// Registers the states in order: PendingOpenFiles, QuitGate, ExportGrant,
// ExportFolderGrant, SubjectState, FaceState, AiState, OcrState, and the
// page's ResourceTable.
// A type registered twice throws std::logic_error, which stops start-up.
void register_app_states(ManagedStates& states);

}  // namespace quillora_lib
