#pragma once
// Web fonts: the relay that lets the page reach the maker's web fonts service
// for a few allowed paths, and the command that fronts it.
#include "fonts/commands.hpp"
#include "fonts/font_path.hpp"
#include "fonts/frame.hpp"
#include "fonts/relay.hpp"
