// JSON text read with every object as a Map, so keys keep their file order.
// A plain object would move integer-like keys ("2", "10") to the front, and a
// chart must write back the unknown values it holds exactly as they came.
// The reader keeps its own stack, so nesting cannot exhaust the call stack.

const INTEGER_LIKE_KEY = /"(?:0|[1-9][0-9]{0,9})"\s*:/;

/** Whether the text has a key that a plain object would move out of file order. */
export function hasIntegerLikeKey(text: string): boolean {
  return INTEGER_LIKE_KEY.test(text);
}

type Container = { kind: 'object'; map: Map<string, unknown>; key: string | null } | { kind: 'array'; list: unknown[] };

/** Reads JSON text (already known to be valid) with objects as Maps. */
export function parseOrderedJson(text: string): unknown {
  let i = 0;
  const n = text.length;
  const stack: Container[] = [];
  let result: unknown = undefined;

  const ws = () => {
    for (;;) {
      const c = text.charCodeAt(i);
      if (c === 32 || c === 10 || c === 13 || c === 9) i++;
      else return;
    }
  };
  const string = (): string => {
    const from = i;
    let escaped = false;
    i++;
    while (i < n) {
      const c = text.charCodeAt(i);
      if (c === 34) break;
      if (c === 92) {
        escaped = true;
        i += 2;
      } else i++;
    }
    i++;
    return escaped ? (JSON.parse(text.slice(from, i)) as string) : text.slice(from + 1, i - 1);
  };
  const put = (value: unknown) => {
    const top = stack[stack.length - 1];
    if (!top) result = value;
    else if (top.kind === 'array') top.list.push(value);
    else {
      // A repeated key keeps its first place and its last value, as JSON.parse does.
      top.map.set(top.key!, value);
      top.key = null;
    }
  };

  while (i < n) {
    ws();
    if (i >= n) break;
    const c = text.charCodeAt(i);
    const top = stack[stack.length - 1];
    if (c === 44) {
      i++;
      continue;
    }
    if (top?.kind === 'object' && top.key === null && c === 34) {
      top.key = string();
      ws();
      if (text.charCodeAt(i) === 58) i++;
      continue;
    }
    if (c === 123) {
      i++;
      const map = new Map<string, unknown>();
      put(map);
      stack.push({ kind: 'object', map, key: null });
    } else if (c === 91) {
      i++;
      const list: unknown[] = [];
      put(list);
      stack.push({ kind: 'array', list });
    } else if (c === 125 || c === 93) {
      i++;
      stack.pop();
      if (stack.length === 0) break;
    } else if (c === 34) {
      put(string());
    } else {
      const from = i;
      while (i < n) {
        const d = text.charCodeAt(i);
        if (d === 44 || d === 125 || d === 93 || d === 32 || d === 10 || d === 13 || d === 9) break;
        i++;
      }
      const word = text.slice(from, i);
      put(word === 'true' ? true : word === 'false' ? false : word === 'null' ? null : Number(word));
    }
  }
  return result;
}
