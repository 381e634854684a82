#pragma once
// Installed fonts: the scan of the platform's font folders into families
// with kinds, embedding and face keys, the bytes of a face by its key
// (collection faces cut out as files of their own), and their commands.
#include "system_fonts/commands.hpp"
#include "system_fonts/face_facts.hpp"
#include "system_fonts/font_bytes.hpp"
#include "system_fonts/font_database.hpp"
#include "system_fonts/font_file.hpp"
#include "system_fonts/font_tables.hpp"
#include "system_fonts/scan.hpp"
