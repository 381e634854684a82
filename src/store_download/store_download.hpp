#pragma once
// Store downloads: the download descriptor, the verified asset cache, one
// download at a time with progress and cancellation, and their commands.
#include "store_download/cache.hpp"
#include "store_download/commands.hpp"
#include "store_download/descriptor.hpp"
#include "store_download/download.hpp"
