/*
 * Builds small ONNX models by writing their protobuf bytes directly. The graph makers fill a plain
 * Graph, and encode turns it into nested messages from the inside out, because a length-delimited
 * field needs the finished size of its content before it can be written. Field numbers and type
 * codes are those of the ONNX schema; nothing here checks them or the graph, so a mistake shows up
 * when a runtime loads the model.
 */
#include "support/tiny_onnx.hpp"

#include <cstring>
#include <fstream>

namespace tiny_onnx {

namespace {

// Just enough of the protobuf wire format: varints and length-delimited fields.
class Message {
 public:
  Message& varint(int field, std::uint64_t value) {
    key(field, 0);
    put_varint(value);
    return *this;
  }
  Message& bytes(int field, const std::string& value) {
    key(field, 2);
    put_varint(value.size());
    out_ += value;
    return *this;
  }
  Message& message(int field, const Message& m) { return bytes(field, m.out_); }
  const std::string& str() const { return out_; }

 private:
  // The field number sits above three bits of wire type. Field 20 as a varint gives 160, which
  // takes two bytes: a0 01.
  void key(int field, int wire) { put_varint((static_cast<std::uint64_t>(field) << 3) | static_cast<unsigned>(wire)); }
  void put_varint(std::uint64_t v) {
    // Seven bits go out at a time, lowest first, and the high bit says that more follow: 300
    // becomes ac 02. Zero still writes one byte.
    while (v >= 0x80) {
      out_.push_back(static_cast<char>((v & 0x7f) | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
  }
  std::string out_;
};

constexpr int kFloat = 1;

Message value_info(const Value& v) {
  Message shape;
  for (auto d : v.dims) {
    Message dim;
    // A size below 0 becomes a name, -1 giving "d1". Equal names mean equal sizes in ONNX, so
    // independent dimensions need different negative numbers, as -1 and -2 in fixed_map.
    if (d >= 0)
      dim.varint(1, static_cast<std::uint64_t>(d));
    else
      dim.bytes(2, "d" + std::to_string(-d));
    shape.message(1, dim);
  }
  Message tensor;
  tensor.varint(1, kFloat).message(2, shape);
  Message type;
  type.message(1, tensor);
  Message info;
  info.bytes(1, v.name).message(2, type);
  return info;
}

}  // namespace

std::string encode(const Graph& graph) {
  Message g;
  int counter = 0;
  for (const auto& n : graph.nodes) {
    Message node;
    for (const auto& i : n.inputs) node.bytes(1, i);
    for (const auto& o : n.outputs) node.bytes(2, o);
    // The counter runs over all the nodes, so repeated operators still get distinct names, such as
    // MatMul_0 and MatMul_1.
    node.bytes(3, n.op + "_" + std::to_string(counter++)).bytes(4, n.op);
    for (const auto& a : n.attributes) {
      Message attr;
      attr.bytes(1, a.name);
      // Field 20 names the attribute's type, 2 for INT and 7 for INTS, and must match the field
      // that carries the value. When i is set, ints is ignored.
      if (a.i) {
        attr.varint(3, static_cast<std::uint64_t>(*a.i)).varint(20, 2);
      } else {
        for (auto v : a.ints) attr.varint(8, static_cast<std::uint64_t>(v));
        attr.varint(20, 7);
      }
      node.message(5, attr);
    }
    g.message(1, node);
  }
  g.bytes(2, "tiny");
  for (const auto& t : graph.initializers) {
    Message tensor;
    for (auto d : t.dims) tensor.varint(1, static_cast<std::uint64_t>(d));
    // ONNX reads raw tensor data as little-endian, so this plain copy relies on a little-endian
    // host. The number of values must equal the product of dims.
    std::string raw(t.values.size() * sizeof(float), '\0');
    std::memcpy(raw.data(), t.values.data(), raw.size());
    tensor.varint(2, kFloat).bytes(8, t.name).bytes(9, raw);
    g.message(5, tensor);
  }
  for (const auto& v : graph.inputs) g.message(11, value_info(v));
  for (const auto& v : graph.outputs) g.message(12, value_info(v));
  Message opset;
  opset.bytes(1, "").varint(2, static_cast<std::uint64_t>(graph.opset));
  Message model;
  model.varint(1, 8).bytes(2, "tiny_onnx").message(7, g).message(8, opset);
  return model.str();
}

Graph channel_mean(const std::string& input, const std::string& output, std::int64_t side) {
  Graph g;
  g.inputs = {{input, {1, 3, side, side}}};
  g.outputs = {{output, {1, 1, side, side}}};
  // Axes as an attribute fits the default opset 13; from opset 18 on ReduceMean takes them as an
  // input. Keeping the reduced dimension leaves the channel axis at size 1, as the declared output
  // says.
  g.nodes = {{"ReduceMean", {input}, {output}, {{"axes", {1}, std::nullopt}, {"keepdims", {}, 1}}}};
  return g;
}

Graph slow_chain(const std::string& input, const std::string& output, int count, std::int64_t n) {
  Graph g;
  g.inputs = {{input, {n, n}}};
  g.outputs = {{output, {n, n}}};
  std::vector<float> identity(static_cast<std::size_t>(n * n), 0.0f);
  for (std::int64_t i = 0; i < n; ++i) identity[static_cast<std::size_t>(i * n + i)] = 1.0f;
  g.initializers = {{"w", {n, n}, identity}};
  std::string previous = input;
  for (int i = 0; i < count; ++i) {
    // The last product takes the graph's output name. With count 3 the results are t0, t1 and
    // output; count must be at least 1, or no node would produce the output.
    std::string next = i + 1 == count ? output : "t" + std::to_string(i);
    g.nodes.push_back({"MatMul", {previous, "w"}, {next}, {}});
    previous = next;
  }
  return g;
}

namespace {

// The input reduced over `axes` and multiplied by zero, plus `constant`: the
// input is used, the answer is the constant.
Graph constant_answer(const std::string& input, std::vector<std::int64_t> input_dims, std::vector<std::int64_t> axes,
                      std::int64_t keepdims, const std::string& output, const Initializer& constant) {
  Graph g;
  g.inputs = {{input, std::move(input_dims)}};
  g.outputs = {{output, constant.dims}};
  // The empty shape makes zero a scalar, which broadcasts to whatever shape the reduced input has.
  // The product is zero for finite input.
  g.initializers = {{"zero", {}, {0.0f}}, constant};
  g.nodes = {{"ReduceMean", {input}, {"reduced"}, {{"axes", std::move(axes), std::nullopt}, {"keepdims", {}, keepdims}}},
             {"Mul", {"reduced", "zero"}, {"nothing"}, {}},
             {"Add", {"nothing", constant.name}, {output}, {}}};
  return g;
}

}  // namespace

Graph fixed_map(const std::string& input, const std::string& output, std::int64_t map_height,
                std::int64_t map_width, const std::vector<float>& map) {
  // Reducing the channels alone leaves [1, 1, H, W], which Add must match with the map; that ties
  // the picture's size to the map's.
  return constant_answer(input, {1, 3, -1, -2}, {1}, 1, output, {"map", {1, 1, map_height, map_width}, map});
}

Graph fixed_logits(const std::string& input, const std::string& output, std::int64_t steps, std::int64_t classes,
                   const std::vector<float>& logits) {
  // Reducing all four axes without keeping them leaves a scalar, so the sum has the shape of the
  // logits at any width.
  return constant_answer(input, {1, 3, 48, -1}, {0, 1, 2, 3}, 0, output, {"logits", {1, steps, classes}, logits});
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing before the check brings out errors still held back by buffering; a file that could
  // not be opened gives false too.
  return static_cast<bool>(out.flush());
}

}  // namespace tiny_onnx
