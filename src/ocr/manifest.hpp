#pragma once
// The text-recognition models' entries in the ai manifest: the detector and
// the English recognizer, named by the manifest's file and digest.
#include <string>

#include "ai/models.hpp"

namespace quillora_lib::ocr {

using Entry = ai::models::Entry;

struct OcrModels {
  Entry ocrDetection;
  Entry ocrRecognitionEn;
};
struct OcrManifest {
  OcrModels models;
};

// Throws std::exception on a text without both entries; the other keys of
// the document are ignored.
OcrManifest parse_manifest(const std::string& text);
// The compiled-in ai manifest's entries, parsed once on first use.
const OcrManifest& MANIFEST();

}  // namespace quillora_lib::ocr
