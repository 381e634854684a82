// Values a build may set through its environment (Vite exposes VITE_* settings
// at build time); each has our own default.

// The same default as the native side's QUILLORA_WEB_HOST.
const DEFAULT_WEB_HOST = 'quillora.fenwarder.app';

/** The maker's web host: message links, the yarn-library correction address and the API live there. */
export function makerWebHost(): string {
  const setting = import.meta.env?.VITE_QUILLORA_WEB_HOST;
  return typeof setting === 'string' && setting.trim() !== '' ? setting.trim().toLowerCase() : DEFAULT_WEB_HOST;
}
