#include "embeddings/provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <sqlite3.h>

#include "qz_db/database.h"
#include "util/testing/temp_dir.h"

#ifdef QZ_HAVE_ONNX_PROTO
#include <onnx/onnx_pb.h>
#endif

namespace qz_embeddings {
namespace {

const std::vector<std::string> kVocab = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "hello", "world", "again"};

std::optional<std::string> onnxruntime_path() {
  auto path = std::filesystem::path(QZ_NPM_CACHE_DIR) / "node_modules" / "onnxruntime-node" / "bin" / "napi-v6" /
              "linux" / "x64" / "libonnxruntime.so.1";
  if (!std::filesystem::exists(path)) return std::nullopt;
  return path.string();
}

// Token embedding row `id` of the tiny model; [PAD] is all zeros.
float table_value(size_t id, size_t k) { return id == 0 ? 0.f : static_cast<float>((id * 7 + k * 3) % 11) - 5.f; }

#ifdef QZ_HAVE_ONNX_PROTO
// last_hidden_state = E[input_ids] + sum over the sequence of E[input_ids]:
// the [CLS] row then depends on every token of the text.
void write_tiny_model(const std::filesystem::path& path) {
  onnx::ModelProto model;
  model.set_ir_version(7);
  auto* opset = model.add_opset_import();
  opset->set_domain("");
  opset->set_version(11);
  auto* graph = model.mutable_graph();
  graph->set_name("tiny");

  auto* table = graph->add_initializer();
  table->set_name("E");
  table->set_data_type(onnx::TensorProto::FLOAT);
  table->add_dims(static_cast<int64_t>(kVocab.size()));
  table->add_dims(static_cast<int64_t>(kLocalDimensions));
  for (size_t id = 0; id < kVocab.size(); ++id)
    for (size_t k = 0; k < kLocalDimensions; ++k) table->add_float_data(table_value(id, k));

  auto* gather = graph->add_node();
  gather->set_op_type("Gather");
  gather->add_input("E");
  gather->add_input("input_ids");
  gather->add_output("hidden");
  auto* sum = graph->add_node();
  sum->set_op_type("ReduceSum");
  sum->add_input("hidden");
  sum->add_output("context");
  auto* axes = sum->add_attribute();
  axes->set_name("axes");
  axes->set_type(onnx::AttributeProto::INTS);
  axes->add_ints(1);
  auto* add = graph->add_node();
  add->set_op_type("Add");
  add->add_input("hidden");
  add->add_input("context");
  add->add_output("last_hidden_state");

  auto declare = [](onnx::ValueInfoProto* value, const char* name, int type, int rank) {
    value->set_name(name);
    auto* tensor = value->mutable_type()->mutable_tensor_type();
    tensor->set_elem_type(type);
    const char* dims[] = {"batch", "sequence", "hidden"};
    for (int d = 0; d < rank; ++d) {
      if (d == 2) {
        tensor->mutable_shape()->add_dim()->set_dim_value(static_cast<int64_t>(kLocalDimensions));
      } else {
        tensor->mutable_shape()->add_dim()->set_dim_param(dims[d]);
      }
    }
  };
  declare(graph->add_input(), "input_ids", onnx::TensorProto::INT64, 2);
  declare(graph->add_input(), "attention_mask", onnx::TensorProto::INT64, 2);
  declare(graph->add_input(), "token_type_ids", onnx::TensorProto::INT64, 2);
  declare(graph->add_output(), "last_hidden_state", onnx::TensorProto::FLOAT, 3);

  std::ofstream out(path, std::ios::binary);
  ASSERT_TRUE(model.SerializeToOstream(&out));
}
#endif

std::vector<float> expected_vector(const std::vector<size_t>& ids) {
  std::vector<float> v(kLocalDimensions);
  double norm = 0;
  for (size_t k = 0; k < kLocalDimensions; ++k) {
    float sum = 0;
    for (size_t id : ids) sum += table_value(id, k);
    v[k] = table_value(ids[0], k) + sum;
    norm += static_cast<double>(v[k]) * v[k];
  }
  for (float& x : v) x = static_cast<float>(x / (std::sqrt(norm) + 1e-12));
  return v;
}

class LocalProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef QZ_HAVE_ONNX_PROTO
    GTEST_SKIP() << "libonnx-dev is not installed; cannot write the test model";
#else
    library_ = onnxruntime_path();
    if (!library_) GTEST_SKIP() << "onnxruntime is not installed in .cache/npm (scripts/setup installs it)";
    write_tiny_model(dir_.path() / "model.onnx");
    std::ofstream vocab(dir_.path() / "vocab.txt");
    for (const auto& token : kVocab) vocab << token << "\n";
#endif
  }

  LocalEmbeddingOptions options() const {
    return {.model_dir = dir_.path(), .onnxruntime_library = library_, .allow_download = false};
  }

  util::testing::TempDir dir_;
  std::optional<std::string> library_;
};

TEST_F(LocalProviderTest, EmbedsThroughTheRealRuntime) {
  auto provider = LocalEmbeddingProvider::create(options());
  ASSERT_TRUE(provider) << provider.error().to_string();
  EXPECT_EQ((*provider)->dimensions(), 384u);
  EXPECT_EQ((*provider)->model_id(), "bge-small-en-v1.5");

  // Different lengths in one batch: the shorter text is padded.
  auto vectors = (*provider)->embed({"Hello world", "again", "hello zzz"});
  ASSERT_TRUE(vectors) << vectors.error().to_string();
  ASSERT_EQ(vectors->size(), 3u);
  const std::vector<std::vector<size_t>> ids = {{2, 4, 5, 3}, {2, 6, 3}, {2, 4, 1, 3}};
  for (size_t i = 0; i < ids.size(); ++i) {
    auto expected = expected_vector(ids[i]);
    double norm = 0;
    for (size_t k = 0; k < kLocalDimensions; ++k) {
      ASSERT_NEAR((*vectors)[i][k], expected[k], 1e-5) << "text " << i << " value " << k;
      norm += (*vectors)[i][k] * (*vectors)[i][k];
    }
    EXPECT_NEAR(norm, 1.0, 1e-5);
  }
  EXPECT_TRUE((*provider)->embed({})->empty());
}

TEST_F(LocalProviderTest, VectorsRoundTripThroughTheVectorTable) {
  auto vec = std::filesystem::path(QZ_NPM_CACHE_DIR) / "node_modules" / "sqlite-vec-linux-x64" / "vec0.so";
  if (!std::filesystem::exists(vec)) GTEST_SKIP() << "sqlite-vec is not installed in .cache/npm";
  auto provider = LocalEmbeddingProvider::create(options());
  ASSERT_TRUE(provider) << provider.error().to_string();
  auto vectors = (*provider)->embed({"hello world"});
  ASSERT_TRUE(vectors);
  auto db = qz_db::Database::open(dir_.path() / "q.db", qz_db::DatabaseOptions{.vec_extension = vec.string()});
  ASSERT_TRUE(db && db->vec_available());
  auto rowid = db->insert_embedding(std::span<const float>((*vectors)[0]), "conversation_message", "m1", "hello world",
                                    "Conversation c", (*provider)->model_id());
  ASSERT_TRUE(rowid) << rowid.error().to_string();

  // The stored vector is the nearest neighbour of itself at distance 0.
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db->connection(),
                               "SELECT rowid, vec_distance_l2(embedding, ?1) FROM vec_embeddings", -1, &stmt, nullptr),
            SQLITE_OK);
  sqlite3_bind_blob(stmt, 1, (*vectors)[0].data(), static_cast<int>(384 * sizeof(float)), SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(stmt, 0), *rowid);
  EXPECT_NEAR(sqlite3_column_double(stmt, 1), 0.0, 1e-6);
  sqlite3_finalize(stmt);
}

TEST_F(LocalProviderTest, MissingPiecesFailWithAMessage) {
  auto no_library = options();
  no_library.onnxruntime_library = "/nonexistent/libonnxruntime.so.1";
  auto failed = LocalEmbeddingProvider::create(no_library);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().to_string().find("embedding model error: cannot load onnxruntime"), std::string::npos);

  std::filesystem::remove(dir_.path() / "model.onnx");
  auto no_model = LocalEmbeddingProvider::create(options());
  ASSERT_FALSE(no_model);
  EXPECT_EQ(no_model.error().message, "model.onnx is missing from " + dir_.path().string());

  std::ofstream(dir_.path() / "model.onnx") << "not a model";
  auto broken = LocalEmbeddingProvider::create(options());
  ASSERT_FALSE(broken);
}

}  // namespace
}  // namespace qz_embeddings
