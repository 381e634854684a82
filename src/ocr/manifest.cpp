/*
 * Cuts the two text-recognition entries out of the ai manifest's JSON, and rethrows any failure
 * with the manifest's path in front.
 */
#include "ocr/manifest.hpp"

#include <stdexcept>

#include "model_files/model_files.hpp"

namespace quillora_lib::ocr {

OcrManifest parse_manifest(const std::string& text) {
  try {
    const Json models = Json::parse(text).at("models");
    return OcrManifest{{ai::models::parse_entry(models.at("ocrDetection")),
                        ai::models::parse_entry(models.at("ocrRecognitionEn"))}};
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("resources/ai/MANIFEST.json has ocrDetection/ocrRecognitionEn: ") + e.what());
  }
}

const OcrManifest& MANIFEST() {
  // Initialized once even when several threads arrive together; a throw leaves it unset, so the
  // next call parses again.
  static const OcrManifest manifest = model_files::parse_shipped_manifest("ai", parse_manifest);
  return manifest;
}

}  // namespace quillora_lib::ocr
