// Wraps a face detector of the npm package into the form the program runs:
// the package's graphs take a channels-last picture named "input:0" and
// answer their two heads' regressors and scores as four outputs. The wrapped
// graph takes "input" [1, 3, S, S], transposes it in front of the original
// first node, and joins the heads into "regressors" [1, A, 16] and
// "scores" [1, A, 1]. Plain protobuf surgery: every byte of the original
// graph is kept except its input and output declarations, so the result is
// the same file on every machine.

// ---- reading: only what the surgery needs ----
function varint(bytes, at) {
  let value = 0;
  let scale = 1;
  for (;;) {
    if (at >= bytes.length) throw new Error('the model file ends inside a number');
    const b = bytes[at++];
    value += (b & 0x7f) * scale;
    if (!(b & 0x80)) return [value, at];
    scale *= 128;
    if (scale > 2 ** 63) throw new Error('a number in the model file is too long');
  }
}

/** The top-level fields of a message: number, wire type, value bytes and the whole field's bytes. */
export function fieldsOf(bytes) {
  const out = [];
  let at = 0;
  while (at < bytes.length) {
    const start = at;
    let key;
    [key, at] = varint(bytes, at);
    const number = Math.floor(key / 8);
    const wire = key % 8;
    let value;
    if (wire === 0) {
      [value, at] = varint(bytes, at);
    } else if (wire === 2) {
      let length;
      [length, at] = varint(bytes, at);
      if (at + length > bytes.length) throw new Error('a field runs past the end of the model file');
      value = bytes.subarray(at, at + length);
      at += length;
    } else if (wire === 5 || wire === 1) {
      at += wire === 5 ? 4 : 8;
      value = bytes.subarray(at - (wire === 5 ? 4 : 8), at);
    } else {
      throw new Error(`wire type ${wire} in the model file`);
    }
    out.push({ number, wire, value, bytes: bytes.subarray(start, at) });
  }
  return out;
}

const text = (bytes) => Buffer.from(bytes).toString('utf8');

// ---- writing ----
function encodeVarint(value) {
  const out = [];
  let v = BigInt(value);
  if (v < 0n) v += 1n << 64n;
  do {
    let b = Number(v & 0x7fn);
    v >>= 7n;
    if (v) b |= 0x80;
    out.push(b);
  } while (v);
  return Buffer.from(out);
}
const key = (number, wire) => encodeVarint(number * 8 + wire);
const bytesField = (number, payload) =>
  Buffer.concat([key(number, 2), encodeVarint(payload.length), Buffer.from(payload)]);
const stringField = (number, s) => bytesField(number, Buffer.from(s, 'utf8'));
const intField = (number, value) => Buffer.concat([key(number, 0), encodeVarint(value)]);

// onnx.proto field numbers
const MODEL_GRAPH = 7;
const GRAPH_NODE = 1;
const GRAPH_INPUT = 11;
const GRAPH_OUTPUT = 12;
const NODE_INPUT = 1;
const NODE_OUTPUT = 2;
const NODE_NAME = 3;
const NODE_OP = 4;
const NODE_ATTRIBUTE = 5;
const ATTR_NAME = 1;
const ATTR_INT = 3;
const ATTR_INTS = 8;
const ATTR_TYPE = 20;
const ATTR_TYPE_INT = 2;
const ATTR_TYPE_INTS = 7;
const FLOAT = 1;

function node(op, name, inputs, outputs, attributes) {
  return bytesField(
    GRAPH_NODE,
    Buffer.concat([
      ...inputs.map((i) => stringField(NODE_INPUT, i)),
      ...outputs.map((o) => stringField(NODE_OUTPUT, o)),
      stringField(NODE_NAME, name),
      stringField(NODE_OP, op),
      ...attributes.map((a) => bytesField(NODE_ATTRIBUTE, a)),
    ]),
  );
}

const intsAttribute = (name, values) =>
  Buffer.concat([stringField(ATTR_NAME, name), ...values.map((v) => intField(ATTR_INTS, v)), intField(ATTR_TYPE, ATTR_TYPE_INTS)]);
const intAttribute = (name, value) =>
  Buffer.concat([stringField(ATTR_NAME, name), intField(ATTR_INT, value), intField(ATTR_TYPE, ATTR_TYPE_INT)]);

function valueInfo(number, name, dims) {
  const shape = Buffer.concat(dims.map((d) => bytesField(1, intField(1, d))));
  const tensor = Buffer.concat([intField(1, FLOAT), bytesField(2, shape)]);
  return bytesField(number, Buffer.concat([stringField(1, name), bytesField(2, bytesField(1, tensor))]));
}

// The declared dimensions of a graph input or output.
function declaredDims(valueInfoBytes) {
  const f = fieldsOf(valueInfoBytes);
  const type = f.find((x) => x.number === 2);
  if (!type) return [];
  const tensor = fieldsOf(fieldsOf(type.value).find((x) => x.number === 1)?.value ?? new Uint8Array());
  const shape = tensor.find((x) => x.number === 2);
  if (!shape) return [];
  return fieldsOf(shape.value).map((d) => fieldsOf(d.value).find((x) => x.number === 1)?.value ?? -1);
}

/**
 * The wrapped model. `size` is the detector's input side; the original must
 * declare exactly one input [1, size, size, 3] and four outputs, two of
 * 16 values an anchor and two of 1, whose anchors add up the same.
 */
export function wrapDetector(original, size) {
  const model = fieldsOf(original);
  const graphField = model.filter((x) => x.number === MODEL_GRAPH);
  if (graphField.length !== 1) throw new Error('the model has no single graph');
  const graph = fieldsOf(graphField[0].value);
  const inputs = graph.filter((x) => x.number === GRAPH_INPUT);
  const outputs = graph.filter((x) => x.number === GRAPH_OUTPUT);
  if (inputs.length !== 1) throw new Error('the detector has more than one input');
  const inputName = text(fieldsOf(inputs[0].value).find((x) => x.number === 1).value);
  const inDims = declaredDims(inputs[0].value);
  if (JSON.stringify(inDims) !== JSON.stringify([1, size, size, 3]))
    throw new Error(`the detector's input is ${JSON.stringify(inDims)}, not [1, ${size}, ${size}, 3]`);
  const heads = { 16: [], 1: [] };
  for (const o of outputs) {
    const dims = declaredDims(o.value);
    const name = text(fieldsOf(o.value).find((x) => x.number === 1).value);
    if (dims.length !== 3 || dims[0] !== 1 || !(dims[2] in heads)) throw new Error(`unexpected output ${name}`);
    heads[dims[2]].push({ name, anchors: dims[1] });
  }
  const count = (list) => list.reduce((n, h) => n + h.anchors, 0);
  if (heads[16].length !== 2 || heads[1].length !== 2 || count(heads[16]) !== count(heads[1]))
    throw new Error('the detector does not answer two heads of regressors and scores');
  // The heads in anchor order: the finer grid (more anchors) first.
  for (const list of Object.values(heads)) list.sort((a, b) => b.anchors - a.anchors);
  const anchors = count(heads[16]);

  const kept = graph.filter((x) => x.number !== GRAPH_INPUT && x.number !== GRAPH_OUTPUT).map((x) => x.bytes);
  const wrappedGraph = Buffer.concat([
    node('Transpose', 'quillora_channels_last', ['input'], [inputName], [intsAttribute('perm', [0, 2, 3, 1])]),
    ...kept,
    node('Concat', 'quillora_regressors', heads[16].map((h) => h.name), ['regressors'], [intAttribute('axis', 1)]),
    node('Concat', 'quillora_scores', heads[1].map((h) => h.name), ['scores'], [intAttribute('axis', 1)]),
    valueInfo(GRAPH_INPUT, 'input', [1, 3, size, size]),
    valueInfo(GRAPH_OUTPUT, 'regressors', [1, anchors, 16]),
    valueInfo(GRAPH_OUTPUT, 'scores', [1, anchors, 1]),
  ]);
  const parts = model.map((x) => (x.number === MODEL_GRAPH ? bytesField(MODEL_GRAPH, wrappedGraph) : Buffer.from(x.bytes)));
  return { bytes: Buffer.concat(parts), anchors };
}
