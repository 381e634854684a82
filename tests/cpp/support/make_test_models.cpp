// make_test_models FOLDER LIBRARY [--ocr DETECTOR]: a resource folder for
// the end-to-end layer (QUILLORA_TEST_RESOURCES) with the runtime library, a
// tiny background-removal graph and manifests pinning both. With --ocr, the
// text detector given and a stand-in recognizer spelling "Color 12" too.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "lib/json.hpp"
#include "ocr/ocr_support.hpp"
#include "model_files/model_files.hpp"
#include "support/tiny_onnx.hpp"

namespace fs = std::filesystem;
using quillora_lib::Json;

namespace {

std::string digest(const std::string& bytes) {
  return quillora_lib::model_files::sha256_hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  // The OCR form needs exactly five arguments with the flag in third place. A bare FOLDER LIBRARY
  // gives argc 3, and other calls end with the usage text and exit code 2.
  const bool with_ocr = argc == 5 && std::string(argv[3]) == "--ocr";
  if (argc != 3 && !with_ocr) {
    std::cerr << "usage: make_test_models FOLDER LIBRARY [--ocr DETECTOR]\n";
    return 2;
  }
  const fs::path root = argv[1];
  fs::create_directories(root / "subject");
  fs::create_directories(root / "ai");
  const std::string library = read(argv[2]);
  // read answers an empty string for a file that cannot be opened, so a missing library and an
  // empty one both stop here.
  if (library.empty()) {
    std::cerr << "make_test_models: no library at " << argv[2] << "\n";
    return 1;
  }
  const std::string model = tiny_onnx::encode(tiny_onnx::channel_mean("input_image", "output_image", 512));
  tiny_onnx::write_file((root / "subject" / "libonnxruntime.so").string(), library);
  tiny_onnx::write_file((root / "subject" / "birefnet-lite-512-w8.onnx").string(), model);

  // The compiled manifest is the starting point and just these hash and size fields are replaced,
  // so its other entries keep their compiled values. The digests are taken of the same strings
  // that go to write_file.
  Json subject = Json::parse(quillora_lib::model_files::compiled_manifest("subject"));
  subject["model"]["sha256"] = digest(model);
  subject["model"]["bytes"] = model.size();
  subject["runtime"]["linux-x86_64"]["sha256"] = digest(library);
  std::ofstream(root / "subject" / "MANIFEST.json") << subject.dump(2);
  Json ai = Json::parse(quillora_lib::model_files::compiled_manifest("ai"));
  if (with_ocr) {
    const std::string detector = read(argv[4]);
    const std::string recognizer = tiny_onnx::encode(tiny_onnx::fixed_logits(
        "x", "softmax", 40, ocr_support::kClasses, ocr_support::logits_spelling("Color 12")));
    if (detector.empty()) {
      std::cerr << "make_test_models: no detector at " << argv[4] << "\n";
      return 1;
    }
    // The pairs hold pointers, so the model bytes are not copied; both strings outlive the loop.
    // The file name comes from the manifest entry, and entry refers into ai, so the new values
    // show up in the dump below.
    for (auto [key, bytes] : {std::pair{"ocrDetection", &detector}, std::pair{"ocrRecognitionEn", &recognizer}}) {
      Json& entry = ai["models"][key];
      tiny_onnx::write_file((root / "ai" / entry["file"].get<std::string>()).string(), *bytes);
      entry["sha256"] = digest(*bytes);
      entry["bytes"] = bytes->size();
    }
  }
  // Without --ocr this is the compiled manifest with its values unchanged.
  std::ofstream(root / "ai" / "MANIFEST.json") << ai.dump(2);
  return 0;
}
