#pragma once
// onnxruntime, loaded at run time through its C interface.
//
// The library ships no headers here, so only the handful of entry points
// this component calls are declared, by their position in the runtime's
// function table (which only ever grows at the end). A self-check on load
// refuses a library whose table does not behave as expected.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "embeddings/error.h"

namespace qz_embeddings::ort {

struct Api;

// A float tensor read back from the model.
struct FloatTensor {
  std::vector<int64_t> shape;
  std::vector<float> values;
};

// One loaded model on the CPU. `run` may be called from several threads.
class Session {
 public:
  static EmbedResult<std::unique_ptr<Session>> create(const std::string& library, const std::string& model_path);
  ~Session();

  const std::vector<std::string>& input_names() const { return input_names_; }
  // Runs the model with int64 [batch, seq] inputs given by name (inputs the
  // model does not declare are left out) and returns its first output.
  EmbedResult<FloatTensor> run(const std::vector<std::pair<std::string, const std::vector<int64_t>*>>& inputs,
                               int64_t batch, int64_t seq) const;

 private:
  Session() = default;
  const Api* api_ = nullptr;
  void* env_ = nullptr;
  void* session_ = nullptr;
  void* memory_info_ = nullptr;
  std::vector<std::string> input_names_;
  std::string output_name_;
};

}  // namespace qz_embeddings::ort
