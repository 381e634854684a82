// The real engine: ONNX Runtime's C API, reached through the library loaded
// at run time. The library stays loaded until the process ends.
#include <dlfcn.h>
#include <fcntl.h>
#include <onnxruntime_c_api.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "onnx/onnx.hpp"

namespace quillora_lib::onnx {

namespace {

// Takes the status: its message, or nothing for success.
std::optional<std::string> take(const OrtApi* api, OrtStatus* status) {
  // A null status is the API's success. The message belongs to the status, so it is copied before
  // the release.
  if (!status) return std::nullopt;
  std::string text = api->GetErrorMessage(status);
  api->ReleaseStatus(status);
  return text;
}

// Owns the runtime's options object and frees it with the last shared pointer to the handle.
class OrtRunOptionsHandle final : public RunOptions {
 public:
  OrtRunOptionsHandle(const OrtApi* api, OrtRunOptions* options) : api_(api), options_(options) {}
  ~OrtRunOptionsHandle() override { api_->ReleaseRunOptions(options_); }
  // Goes through take so that a returned status is freed; its text is dropped, as terminate has
  // nowhere to report it.
  void terminate() override { take(api_, api_->RunOptionsSetTerminate(options_)); }
  OrtRunOptions* get() const { return options_; }

 private:
  const OrtApi* api_;
  OrtRunOptions* options_;
};

// Owns the session but only borrows the memory description, which belongs to the engine and is
// shared by its sessions. The graph's names are kept from opening, so a run needn't ask for them.
class OrtSessionHandle final : public Session {
 public:
  OrtSessionHandle(const OrtApi* api, OrtSession* session, const OrtMemoryInfo* memory,
                   std::vector<std::string> inputs, std::vector<std::string> outputs)
      : api_(api),
        session_(session),
        memory_(memory),
        input_names_(std::move(inputs)),
        output_names_(std::move(outputs)) {}
  ~OrtSessionHandle() override { api_->ReleaseSession(session_); }

  std::vector<std::string> input_names() const override { return input_names_; }

  // Wraps the inputs as runtime tensors, runs the model for its full list of outputs, copies the
  // results out and frees the runtime's values. A failure to wrap or run fails the call, while an
  // output that can't be read carries its own error beside the others.
  Result<Outputs> run(const std::vector<Input>& inputs, RunOptions& options) override {
    // Only this engine's handle holds options the C API can use, so options made by another engine
    // are refused before anything is allocated.
    auto* ort_options = dynamic_cast<OrtRunOptionsHandle*>(&options);
    if (!ort_options) return Failure{"run options of another engine"};
    // Null marks a value not made yet, which release_all skips. A null output slot also asks the
    // runtime to allocate that output itself.
    std::vector<OrtValue*> in(inputs.size(), nullptr), out(output_names_.size(), nullptr);
    auto release_all = [&] {
      for (auto* v : in)
        if (v) api_->ReleaseValue(v);
      for (auto* v : out)
        if (v) api_->ReleaseValue(v);
    };
    std::vector<const char*> in_names, out_names;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const Input& input = inputs[i];
      in_names.push_back(input.name.c_str());
      // The tensor uses the caller's floats in place, without a copy, so they must outlive the
      // run. The length is in bytes: 40 floats are 160. The API takes a non-const pointer, hence
      // the cast.
      if (auto e = take(api_, api_->CreateTensorWithDataAsOrtValue(
                                  memory_, const_cast<float*>(input.data), input.count * sizeof(float),
                                  input.shape.data(), input.shape.size(), ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in[i]))) {
        release_all();
        return Failure{*e};
      }
    }
    for (const auto& n : output_names_) out_names.push_back(n.c_str());
    if (auto e = take(api_, api_->Run(session_, ort_options->get(), in_names.data(), in.data(), in.size(),
                                      out_names.data(), out_names.size(), out.data()))) {
      release_all();
      return Failure{*e};
    }
    Outputs outputs;
    // Values are copied here because the runtime's buffers go with release_all below.
    for (std::size_t i = 0; i < out.size(); ++i) outputs.push_back(read_output(output_names_[i], out[i]));
    release_all();
    return outputs;
  }

 private:
  // Only reads the value; releasing it stays with run. On an error `values` is empty, though
  // `shape` may already be filled.
  Output read_output(const std::string& name, OrtValue* value) const {
    Output o{name, {}, {}, std::nullopt};
    int is_tensor = 0;
    // The order matters: the null check comes before the API call, and is_tensor is looked at only
    // if that call succeeded.
    if (!value || take(api_, api_->IsTensor(value, &is_tensor)) || !is_tensor) {
      o.error = "output " + name + " is not a tensor";
      return o;
    }
    OrtTensorTypeAndShapeInfo* info = nullptr;
    if (auto e = take(api_, api_->GetTensorTypeAndShape(value, &info))) {
      o.error = *e;
      return o;
    }
    ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
    std::size_t dims = 0, count = 0;
    // From here the first error is kept and later steps are skipped, so the type and shape
    // description is freed in a single place whatever happened.
    std::optional<std::string> e = take(api_, api_->GetTensorElementType(info, &type));
    if (!e) e = take(api_, api_->GetDimensionsCount(info, &dims));
    if (!e) {
      // The API fills a buffer of the caller's, so the number of dimensions is asked for first.
      o.shape.resize(dims);
      e = take(api_, api_->GetDimensions(info, o.shape.data(), dims));
    }
    // The count is the product of the dimensions: [1, 40, 97] gives 3880.
    if (!e) e = take(api_, api_->GetTensorShapeElementCount(info, &count));
    api_->ReleaseTensorTypeAndShapeInfo(info);
    // Checked before the data pointer is read as floats; another element type would be misread,
    // and a narrower one read past its end.
    if (!e && type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) e = "output " + name + " is not 32-bit floats";
    void* data = nullptr;
    // An output with no elements is a valid answer with empty values, so its data pointer is never
    // asked for.
    if (!e && count > 0) e = take(api_, api_->GetTensorMutableData(value, &data));
    if (e) {
      o.error = *e;
      return o;
    }
    const float* floats = static_cast<const float*>(data);
    if (count > 0) o.values.assign(floats, floats + count);
    return o;
  }

  const OrtApi* api_;
  OrtSession* session_;
  const OrtMemoryInfo* memory_;
  std::vector<std::string> input_names_;
  std::vector<std::string> output_names_;
};

// Keeps the one environment and memory description that its sessions use. It frees neither, so a
// session may outlive the engine object without its borrowed pointer dangling.
class OrtEngine final : public Engine {
 public:
  OrtEngine(const OrtApi* api, OrtEnv* env, OrtMemoryInfo* memory) : api_(api), env_(env), memory_(memory) {}
  // The environment and the library live as long as the process.

  Result<std::unique_ptr<Session>> open_session(const Bytes& model, int intra_op_threads) override {
    OrtSessionOptions* options = nullptr;
    if (auto e = take(api_, api_->CreateSessionOptions(&options))) return Failure{*e};
    std::optional<std::string> e = take(api_, api_->SetIntraOpNumThreads(options, intra_op_threads));
    if (!e) e = take(api_, api_->SetInterOpNumThreads(options, 1));
    OrtSession* session = nullptr;
    if (!e) e = take(api_, api_->CreateSessionFromArray(env_, model.data(), model.size(), options, &session));
    // The options are needed only while the session is created, so they are freed here on success
    // and failure alike.
    api_->ReleaseSessionOptions(options);
    if (e) return Failure{*e};

    std::vector<std::string> inputs, outputs;
    OrtAllocator* allocator = nullptr;
    e = take(api_, api_->GetAllocatorWithDefaultOptions(&allocator));
    // Inputs and outputs go through the same loop; only the pair of API functions differs.
    if (!e) e = graph_names(session, allocator, api_->SessionGetInputCount, api_->SessionGetInputName, inputs);
    if (!e) e = graph_names(session, allocator, api_->SessionGetOutputCount, api_->SessionGetOutputName, outputs);
    if (e) {
      // No handle owns the session yet, so it has to be released by hand.
      api_->ReleaseSession(session);
      return Failure{*e};
    }
    return std::unique_ptr<Session>(std::make_unique<OrtSessionHandle>(api_, session, memory_, std::move(inputs),
                                                                                std::move(outputs)));
  }

  Result<std::shared_ptr<RunOptions>> new_run_options() override {
    OrtRunOptions* options = nullptr;
    if (auto e = take(api_, api_->CreateRunOptions(&options))) return Failure{*e};
    return std::shared_ptr<RunOptions>(std::make_shared<OrtRunOptionsHandle>(api_, options));
  }

 private:
  using CountOf = OrtStatus*(ORT_API_CALL*)(const OrtSession*, size_t*);
  using NameAt = OrtStatus*(ORT_API_CALL*)(const OrtSession*, size_t, OrtAllocator*, char**);

  // Appends the names in graph order. It stops at the first error and may leave the list part
  // filled, which open_session then discards.
  std::optional<std::string> graph_names(OrtSession* session, OrtAllocator* allocator, CountOf count_of,
                                         NameAt name_at, std::vector<std::string>& names) const {
    std::size_t count = 0;
    std::optional<std::string> e = take(api_, count_of(session, &count));
    for (std::size_t i = 0; !e && i < count; ++i) {
      char* name = nullptr;
      e = take(api_, name_at(session, i, allocator, &name));
      if (!e) {
        // The runtime allocated this string, so it is copied and then given back to the same
        // allocator.
        names.emplace_back(name);
        take(api_, api_->AllocatorFree(allocator, name));
      }
    }
    return e;
  }

  const OrtApi* api_;
  OrtEnv* env_;
  OrtMemoryInfo* memory_;
};

// The runtime's own warnings, marked as ours on standard error.
void ORT_API_CALL log_runtime_line(void*, OrtLoggingLevel, const char*, const char*, const char*, const char* message) {
  std::fprintf(stderr, "[quillora] onnxruntime: %s\n", message ? message : "");
}

std::string os_text(int err) {
  char buffer[256];
  // This form of strerror_r returns the text, which may or may not lie in `buffer`; the
  // std::string copies it before the buffer goes.
  return ::strerror_r(err, buffer, sizeof buffer);
}

// The library as a sealed in-memory file: what was checked is what loads,
// whatever happens to the file on disk meanwhile.
Result<void*> open_sealed(const Bytes& library, const std::string& name) {
  // Sealing must be allowed at creation or F_ADD_SEALS is refused. Close-on-exec keeps the
  // descriptor out of programs the process starts.
  int fd = ::memfd_create("libonnxruntime", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return Failure{os_text(errno)};
  std::size_t done = 0;
  // A write may take only part of the bytes, so each round goes on from `done`; a call interrupted
  // by a signal is repeated.
  while (done < library.size()) {
    ssize_t n = ::write(fd, library.data() + done, library.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close may change errno.
      int err = errno;
      ::close(fd);
      return Failure{os_text(err)};
    }
    done += static_cast<std::size_t>(n);
  }
  // Added once the bytes are in, since they forbid writing and resizing from then on; F_SEAL_SEAL
  // fixes the set of seals itself.
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    int err = errno;
    ::close(fd);
    return Failure{os_text(err)};
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  // RTLD_NOW makes an unresolved symbol fail here and not in a later call. RTLD_LOCAL keeps the
  // library's symbols out of other libraries' lookups; load_engine finds its entry point through
  // the handle.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The loader names the descriptor's path; the reader knows the file.
    std::string why = ::dlerror() ?: "the library could not be opened";
    ::close(fd);
    // The search goes on after the inserted name, so a name that contains the path can't make it
    // loop forever.
    for (std::size_t at = why.find(path); at != std::string::npos; at = why.find(path, at + name.size()))
      why.replace(at, path.size(), name);
    return Failure{why};
  }
  // The loader knows a library by the name it was opened under. Closing the
  // descriptor would free "/proc/self/fd/N" for the next in-memory file, and a
  // later load would be handed this library instead of the bytes it checked.
  // The library stays loaded for the life of the process, so the descriptor does too.
  return handle;
}

}  // namespace

// Goes from bytes to engine: library, entry point, API table, environment, memory description.
// Each step needs the one before, and the first failure ends it with its text.
Result<std::shared_ptr<Engine>> load_engine(const Bytes& library, const std::string& name) {
  auto opened = open_sealed(library, name);
  if (auto* f = std::get_if<Failure>(&opened)) return *f;
  void* handle = std::get<void*>(opened);
  using GetApiBase = const OrtApiBase* (*)();
  auto get_base = reinterpret_cast<GetApiBase>(::dlsym(handle, "OrtGetApiBase"));
  if (!get_base) return Failure{"the library has no OrtGetApiBase"};
  const OrtApiBase* base = get_base();
  // GetApi answers null when the library doesn't offer the version these headers were built for;
  // the version text then tells the reader which runtime was found.
  const OrtApi* api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
  if (!api) {
    std::string version = base && base->GetVersionString ? base->GetVersionString() : "unknown";
    return Failure{"API " + std::to_string(ORT_API_VERSION) + " is not offered by ONNX Runtime " + version};
  }
  OrtEnv* env = nullptr;
  if (auto e = take(api, api->CreateEnvWithCustomLogger(log_runtime_line, nullptr, ORT_LOGGING_LEVEL_WARNING,
                                                        "quillora", &env)))
    return Failure{*e};
  OrtMemoryInfo* memory = nullptr;
  if (auto e = take(api, api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &memory))) {
    // No engine will take the environment over, so it is freed here.
    api->ReleaseEnv(env);
    return Failure{*e};
  }
  return std::shared_ptr<Engine>(std::make_shared<OrtEngine>(api, env, memory));
}

}  // namespace quillora_lib::onnx
