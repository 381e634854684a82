// Small checks shared by the store's readers of outside documents: own
// fields only (a "__proto__" or "constructor" key never reaches the
// prototype), the store's id rule and lowercase SHA-256 text. The digest itself is
// sha256-hex.ts, loaded when first needed (digest-later.ts).

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The object's own field, never one inherited from its prototype. */
export function ownField(value: Record<string, unknown>, key: string): unknown {
  return Object.hasOwn(value, key) ? value[key] : undefined;
}

const ID = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;

/** 1 to 64 characters: pieces of a-z and 0-9 joined by single hyphens. */
export function isStoreId(value: unknown): value is string {
  return typeof value === 'string' && value.length <= 64 && ID.test(value);
}

const SHA256_HEX = /^[0-9a-f]{64}$/;

export function isSha256Hex(value: unknown): value is string {
  return typeof value === 'string' && SHA256_HEX.test(value);
}

export function hex(bytes: Uint8Array): string {
  let out = '';
  for (const b of bytes) out += b.toString(16).padStart(2, '0');
  return out;
}

