#pragma once
// Tiny ONNX graphs for tests, written as protobuf by hand: no ONNX tooling
// is needed to make a model the real runtime accepts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tiny_onnx {

// A 32-bit float tensor; a dimension below 0 is left symbolic.
struct Value {
  std::string name;
  std::vector<std::int64_t> dims;
};
struct Initializer {
  std::string name;
  std::vector<std::int64_t> dims;
  std::vector<float> values;
};
struct Attribute {
  std::string name;
  std::vector<std::int64_t> ints;  // an INTS attribute when `i` is empty
  std::optional<std::int64_t> i;
};
struct Node {
  std::string op;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<Attribute> attributes;
};
struct Graph {
  std::vector<Node> nodes;
  std::vector<Value> inputs;
  std::vector<Value> outputs;
  std::vector<Initializer> initializers;
  std::int64_t opset = 13;
};

// The ModelProto bytes.
std::string encode(const Graph& graph);

// [1, 3, S, S] → the mean of the three planes, [1, 1, S, S]: a stand-in of
// the background-removal model.
Graph channel_mean(const std::string& input, const std::string& output, std::int64_t side);

// [n, n] → `count` matrix products with the identity: slow enough that a
// terminated run visibly stops early.
Graph slow_chain(const std::string& input, const std::string& output, int count, std::int64_t n = 256);

// [1, 3, H, W] of any size → `map` as [1, 1, map_height, map_width]: a text
// detector stand-in whose answer ignores the picture. A picture of another
// padded size fails to run.
Graph fixed_map(const std::string& input, const std::string& output, std::int64_t map_height,
                std::int64_t map_width, const std::vector<float>& map);

// [1, 3, 48, W] of any width → `logits` as [1, steps, classes]: a text
// recognizer stand-in.
Graph fixed_logits(const std::string& input, const std::string& output, std::int64_t steps, std::int64_t classes,
                   const std::vector<float>& logits);

bool write_file(const std::string& path, const std::string& bytes);

}  // namespace tiny_onnx
