#pragma once
// The table generated from the built web interface when the program is built,
// and the scripts the shell injects into the page (whose hashes the table's
// policy lists). Linked into the program only; tests build their own tables.
#include <string_view>

#include "assets/asset_table.hpp"

namespace quillora_lib::assets {

const AssetTable& embedded_assets();

// The text of an injected script by its name; empty when this build has none.
std::string_view injected_script(std::string_view name);

}  // namespace quillora_lib::assets
