// Length and two FNV-1a hashes of a text: enough to tell two drafts' JSON apart.
// A plain script: put in front of the window's check, and loaded by expected.mjs.
function fingerprint(text) {
  let a = 0x811c9dc5;
  let b = 0x01000193;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    a = Math.imul(a ^ c, 0x01000193) >>> 0;
    b = Math.imul(b ^ c, 0x811c9dc5) >>> 0;
  }
  return `${text.length}:${a.toString(16)}:${b.toString(16)}`;
}
