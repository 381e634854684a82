/*
 * Reads the manifest and the plan header, opens the two detectors and runs the one asked for. The
 * manifest drives the rest: its file names and hashes decide what load opens, and its sizes,
 * anchors and output names decide what run accepts and returns. A run checks its input, calls the
 * session, picks both outputs by name, checks their lengths and only then interleaves them. Bad
 * requests and runtime failures come back as CommandError values, while a bad manifest throws.
 */
#include "face/models.hpp"

#include <cctype>

#include "lib/json.hpp"
#include "model_files/model_files.hpp"

namespace quillora_lib::face {

namespace {

// Indexed by the Model enum's values, so the order must match it: 0 is full, 1 is short.
constexpr const char* kNames[kModels] = {"full", "short"};

CommandError invalid(const std::string& message) { return CommandError(CommandError::Kind::Invalid, message); }
CommandError failed(const std::string& message) { return CommandError(CommandError::Kind::Failed, message); }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::variant<std::vector<float>, CommandError> output_of(onnx::Outputs& outputs, const std::string& name,
                                                         std::size_t expected) {
  for (auto& o : outputs) {
    if (o.name != name) continue;
    if (o.error) return failed(*o.error);
    if (o.values.size() != expected)
      return failed("the face model answered " + std::to_string(o.values.size()) + " values, expected " +
                    std::to_string(expected));
    // Moved out rather than copied, so an output can be taken only once.
    return std::move(o.values);
  }
  return failed("the face model has no output named " + name);
}

}  // namespace

Manifest parse_manifest(const std::string& text) {
  Json j = Json::parse(text);
  Manifest m;
  for (std::size_t i = 0; i < kModels; ++i) {
    const Json& e = j.at("models").at(kNames[i]);
    ModelEntry& entry = m.models[i];
    entry.file = e.at("file").get<std::string>();
    entry.sha256 = e.at("sha256").get<std::string>();
    entry.input_size = e.at("inputSize").get<std::uint32_t>();
    entry.anchors = e.at("anchors").get<std::uint32_t>();
    // load appends the file name to its folder, so a slash is refused. The 1024 cap limits a run
    // to 3 × 1024 × 1024 = 3,145,728 floats.
    if (entry.file.empty() || entry.file.find('/') != std::string::npos || entry.input_size == 0 ||
        entry.input_size > 1024 || entry.anchors == 0)
      throw std::invalid_argument(std::string("the ") + kNames[i] + " detector's entry is not usable");
  }
  m.input = j.at("input").get<std::string>();
  m.regressors = j.at("outputs").at("regressors").get<std::string>();
  m.scores = j.at("outputs").at("scores").get<std::string>();
  return m;
}

const Manifest& MANIFEST() {
  // If the first parse throws, the static stays uninitialised and the next call tries again.
  static const Manifest manifest = model_files::parse_shipped_manifest<Manifest>("face", parse_manifest);
  return manifest;
}

std::variant<std::vector<Model>, CommandError> parse_plan(std::string_view header) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0;;) {
    std::size_t comma = header.find(',', start);
    // An empty header or a trailing comma yields an empty name, which is refused below as unknown:
    // "full," gives "full" and "".
    names.push_back(trimmed(header.substr(start, comma == std::string_view::npos ? header.npos : comma - start)));
    // Stops at the ninth name, which is enough to refuse the plan however long the header is.
    if (names.size() > kMaxRuns) break;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (names.size() > kMaxRuns) return invalid("plan must have 1–" + std::to_string(kMaxRuns) + " runs");
  std::vector<Model> plan;
  for (std::string_view name : names) {
    if (name == "full") plan.push_back(Model::Full);
    else if (name == "short") plan.push_back(Model::Short);
    else return invalid("unknown face model in plan");
  }
  return plan;
}

// Reads without bounds checks, so regressors needs anchors × 16 values and scores needs anchors.
// With 2 anchors the output holds regressors 0–15, score 0, regressors 16–31, score 1: 34 values.
std::vector<float> interleave(const std::vector<float>& regressors, const std::vector<float>& scores,
                              std::size_t anchors) {
  std::vector<float> out;
  out.reserve(anchors * kValuesPerAnchor);
  for (std::size_t a = 0; a < anchors; ++a) {
    out.insert(out.end(), regressors.begin() + static_cast<std::ptrdiff_t>(a * kRegressorsPerAnchor),
               regressors.begin() + static_cast<std::ptrdiff_t>((a + 1) * kRegressorsPerAnchor));
    out.push_back(scores[a]);
  }
  return out;
}

std::variant<std::vector<float>, CommandError> FaceModels::run(Model model, const float* input, std::size_t count) {
  const ModelEntry& entry = manifest_->entry(model);
  // The tensor below is declared as 1 × 3 × side × side over the caller's buffer, so count must
  // equal that product.
  if (count != entry.input_floats()) return invalid("face input has the wrong size");
  auto options = engine_->new_run_options();
  if (auto* f = std::get_if<onnx::Failure>(&options)) return failed(f->text);
  const std::int64_t side = entry.input_size;
  std::vector<onnx::Input> inputs{{manifest_->input, {1, 3, side, side}, input, count}};
  auto ran = sessions_[static_cast<std::size_t>(model)]->run(inputs, *std::get<0>(options));
  if (auto* f = std::get_if<onnx::Failure>(&ran)) return failed(f->text);
  auto& outputs = std::get<onnx::Outputs>(ran);
  // The lengths checked here and for the scores are what interleave relies on.
  auto regressors = output_of(outputs, manifest_->regressors, std::size_t{entry.anchors} * kRegressorsPerAnchor);
  if (auto* e = std::get_if<CommandError>(&regressors)) return *e;
  auto scores = output_of(outputs, manifest_->scores, entry.anchors);
  if (auto* e = std::get_if<CommandError>(&scores)) return *e;
  return interleave(std::get<0>(regressors), std::get<0>(scores), entry.anchors);
}

std::variant<FaceModels, CommandError> load(const std::string& subject_folder, const std::string& face_folder,
                                           const Manifest& manifest, subject::Runtime& runtime) {
  std::array<std::unique_ptr<onnx::Session>, kModels> sessions;
  onnx::Engine* engine = nullptr;
  for (std::size_t i = 0; i < kModels; ++i) {
    const ModelEntry& entry = manifest.models[i];
    // A failure here drops the sessions opened so far with `sessions`.
    auto opened = subject::open_verified_session(face_folder + "/" + entry.file, entry.sha256, kModelCap,
                                                 subject_folder, kIntraOpThreads, runtime);
    if (auto* e = std::get_if<CommandError>(&opened)) return *e;
    if (auto* f = std::get_if<onnx::Failure>(&opened))
      return CommandError(CommandError::Kind::Unavailable, "the face model could not be opened: " + f->text);
    auto& session = std::get<subject::OpenedSession>(opened);
    // Overwritten on each pass, so FaceModels keeps the engine that came with the last session.
    engine = session.engine;
    sessions[i] = std::move(session.session);
  }
  // The result keeps pointers to the engine and the manifest, so both must outlive it.
  return FaceModels(*engine, std::move(sessions), manifest);
}

}  // namespace quillora_lib::face
