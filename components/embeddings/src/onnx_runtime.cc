#include "onnx_runtime.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

namespace qz_embeddings::ort {

// Opaque runtime objects are passed as void*; every entry point returns a
// status pointer (null on success) unless noted.
using Status = void*;

struct Api {
  const void* const* table;

  template <class Fn>
  Fn at(size_t slot) const {
    return reinterpret_cast<Fn>(const_cast<void*>(table[slot]));
  }

  // Positions in the runtime's function table.
  enum Slot : size_t {
    CreateStatus = 0,
    GetErrorCode = 1,
    GetErrorMessage = 2,
    CreateEnv = 3,
    CreateSession = 7,
    Run = 9,
    CreateSessionOptions = 10,
    SetSessionGraphOptimizationLevel = 23,
    SetIntraOpNumThreads = 24,
    SessionGetInputCount = 30,
    SessionGetOutputCount = 31,
    SessionGetInputName = 36,
    SessionGetOutputName = 37,
    CreateTensorWithDataAsOrtValue = 49,
    GetTensorMutableData = 51,
    GetTensorElementType = 60,
    GetDimensionsCount = 61,
    GetDimensions = 62,
    GetTensorTypeAndShape = 65,
    CreateCpuMemoryInfo = 69,
    AllocatorFree = 76,
    GetAllocatorWithDefaultOptions = 78,
    ReleaseEnv = 92,
    ReleaseStatus = 93,
    ReleaseMemoryInfo = 94,
    ReleaseSession = 95,
    ReleaseValue = 96,
    ReleaseTensorTypeAndShapeInfo = 99,
    ReleaseSessionOptions = 100,
  };

  // The message of a failed status, which is released.
  std::string take_error(Status status) const {
    std::string message = at<const char* (*)(Status)>(GetErrorMessage)(status);
    at<void (*)(Status)>(ReleaseStatus)(status);
    return message;
  }
  void release(Slot slot, void* object) const {
    if (object != nullptr) at<void (*)(void*)>(slot)(object);
  }
};

namespace {

constexpr uint32_t kApiVersion = 16;
constexpr int kElementFloat = 1;
constexpr int kElementInt64 = 7;
constexpr int kLoggingWarning = 2;
constexpr int kArenaAllocator = 1;
constexpr int kMemTypeDefault = 0;
constexpr int kGraphOptimizeAll = 99;

struct ApiBase {
  const void* (*get_api)(uint32_t version);
  const char* (*get_version_string)();
};

// Library handles stay loaded for the life of the process.
EmbedResult<const Api*> load_api(const std::string& library) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::unique_ptr<Api>> loaded;
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(library); it != loaded.end()) return it->second.get();

  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return embed_fail(fmt::format("cannot load onnxruntime ({}): {}", library, dlerror()));
  auto get_base = reinterpret_cast<const ApiBase* (*)()>(dlsym(handle, "OrtGetApiBase"));
  if (get_base == nullptr) return embed_fail(fmt::format("{} is not onnxruntime", library));
  const ApiBase* base = get_base();
  const void* table = base->get_api(kApiVersion);
  if (table == nullptr) {
    return embed_fail(fmt::format("onnxruntime {} is older than this program needs", base->get_version_string()));
  }
  auto api = std::make_unique<Api>(Api{static_cast<const void* const*>(table)});

  // A status made by the library must come back with its code and text.
  Status probe = api->at<Status (*)(int, const char*)>(Api::CreateStatus)(6, "qz-probe");
  int code = api->at<int (*)(Status)>(Api::GetErrorCode)(probe);
  std::string text = api->take_error(probe);
  if (code != 6 || text != "qz-probe") {
    return embed_fail(fmt::format("onnxruntime {} has an unexpected interface", base->get_version_string()));
  }
  return loaded.emplace(library, std::move(api)).first->second.get();
}

}  // namespace

EmbedResult<std::unique_ptr<Session>> Session::create(const std::string& library, const std::string& model_path) {
  const Api* api = nullptr;
  if (auto loaded = load_api(library)) {
    api = *loaded;
  } else {
    return std::unexpected(loaded.error());
  }
  std::unique_ptr<Session> s(new Session());
  s->api_ = api;
  auto check = [&](Status status) -> EmbedResult<void> {
    if (status == nullptr) return {};
    return embed_fail(api->take_error(status));
  };

  if (auto r = check(api->at<Status (*)(int, const char*, void**)>(Api::CreateEnv)(kLoggingWarning, "quorvex", &s->env_));
      !r)
    return std::unexpected(r.error());
  void* options = nullptr;
  if (auto r = check(api->at<Status (*)(void**)>(Api::CreateSessionOptions)(&options)); !r)
    return std::unexpected(r.error());
  auto configured = check(api->at<Status (*)(void*, int)>(Api::SetSessionGraphOptimizationLevel)(options, kGraphOptimizeAll));
  if (configured) configured = check(api->at<Status (*)(void*, int)>(Api::SetIntraOpNumThreads)(options, 0));
  if (configured) {
    configured = check(api->at<Status (*)(void*, const char*, void*, void**)>(Api::CreateSession)(
        s->env_, model_path.c_str(), options, &s->session_));
  }
  api->release(Api::ReleaseSessionOptions, options);
  if (!configured) return std::unexpected(configured.error());

  if (auto r = check(api->at<Status (*)(int, int, void**)>(Api::CreateCpuMemoryInfo)(kArenaAllocator, kMemTypeDefault,
                                                                                       &s->memory_info_));
      !r)
    return std::unexpected(r.error());

  void* allocator = nullptr;
  if (auto r = check(api->at<Status (*)(void**)>(Api::GetAllocatorWithDefaultOptions)(&allocator)); !r)
    return std::unexpected(r.error());
  auto name_at = [&](Api::Slot slot, size_t index) -> EmbedResult<std::string> {
    char* raw = nullptr;
    if (auto r = check(api->at<Status (*)(void*, size_t, void*, char**)>(slot)(s->session_, index, allocator, &raw)); !r)
      return std::unexpected(r.error());
    std::string name = raw;
    api->at<Status (*)(void*, void*)>(Api::AllocatorFree)(allocator, raw);
    return name;
  };
  size_t inputs = 0, outputs = 0;
  if (auto r = check(api->at<Status (*)(void*, size_t*)>(Api::SessionGetInputCount)(s->session_, &inputs)); !r)
    return std::unexpected(r.error());
  if (auto r = check(api->at<Status (*)(void*, size_t*)>(Api::SessionGetOutputCount)(s->session_, &outputs)); !r)
    return std::unexpected(r.error());
  if (outputs == 0) return embed_fail("the model has no outputs");
  for (size_t i = 0; i < inputs; ++i) {
    auto name = name_at(Api::SessionGetInputName, i);
    if (!name) return std::unexpected(name.error());
    s->input_names_.push_back(std::move(*name));
  }
  auto output = name_at(Api::SessionGetOutputName, 0);
  if (!output) return std::unexpected(output.error());
  s->output_name_ = std::move(*output);
  return s;
}

Session::~Session() {
  if (api_ == nullptr) return;
  api_->release(Api::ReleaseMemoryInfo, memory_info_);
  api_->release(Api::ReleaseSession, session_);
  api_->release(Api::ReleaseEnv, env_);
}

EmbedResult<FloatTensor> Session::run(const std::vector<std::pair<std::string, const std::vector<int64_t>*>>& inputs,
                                      int64_t batch, int64_t seq) const {
  const Api& api = *api_;
  const int64_t shape[2] = {batch, seq};
  std::vector<const char*> names;
  std::vector<void*> values;
  auto release_values = [&] {
    for (void* v : values) api.release(Api::ReleaseValue, v);
  };
  for (const auto& [name, data] : inputs) {
    bool declared = false;
    for (const auto& n : input_names_) declared = declared || n == name;
    if (!declared) continue;
    void* value = nullptr;
    Status status = api.at<Status (*)(void*, void*, size_t, const int64_t*, size_t, int, void**)>(
        Api::CreateTensorWithDataAsOrtValue)(memory_info_, const_cast<int64_t*>(data->data()),
                                             data->size() * sizeof(int64_t), shape, 2, kElementInt64, &value);
    if (status != nullptr) {
      release_values();
      return embed_fail(api.take_error(status));
    }
    names.push_back(name.c_str());
    values.push_back(value);
  }
  if (values.size() != input_names_.size()) {
    release_values();
    return embed_fail("the model expects inputs this tokenizer does not produce");
  }

  const char* output_name = output_name_.c_str();
  void* output = nullptr;
  Status status = api.at<Status (*)(void*, const void*, const char* const*, const void* const*, size_t,
                                    const char* const*, size_t, void**)>(Api::Run)(
      session_, nullptr, names.data(), values.data(), values.size(), &output_name, 1, &output);
  release_values();
  if (status != nullptr) return embed_fail(api.take_error(status));

  FloatTensor tensor;
  void* info = nullptr;
  auto result = [&]() -> EmbedResult<void> {
    if (Status s = api.at<Status (*)(void*, void**)>(Api::GetTensorTypeAndShape)(output, &info)) return embed_fail(api.take_error(s));
    int element = 0;
    if (Status s = api.at<Status (*)(void*, int*)>(Api::GetTensorElementType)(info, &element)) return embed_fail(api.take_error(s));
    if (element != kElementFloat) return embed_fail("the model's output is not a float tensor");
    size_t rank = 0;
    if (Status s = api.at<Status (*)(void*, size_t*)>(Api::GetDimensionsCount)(info, &rank)) return embed_fail(api.take_error(s));
    tensor.shape.resize(rank);
    if (Status s = api.at<Status (*)(void*, int64_t*, size_t)>(Api::GetDimensions)(info, tensor.shape.data(), rank))
      return embed_fail(api.take_error(s));
    size_t count = 1;
    for (int64_t d : tensor.shape) count *= static_cast<size_t>(std::max<int64_t>(d, 0));
    void* data = nullptr;
    if (Status s = api.at<Status (*)(void*, void**)>(Api::GetTensorMutableData)(output, &data)) return embed_fail(api.take_error(s));
    tensor.values.resize(count);
    if (count > 0) std::memcpy(tensor.values.data(), data, count * sizeof(float));
    return {};
  }();
  api.release(Api::ReleaseTensorTypeAndShapeInfo, info);
  api.release(Api::ReleaseValue, output);
  if (!result) return std::unexpected(result.error());
  return tensor;
}

}  // namespace qz_embeddings::ort
