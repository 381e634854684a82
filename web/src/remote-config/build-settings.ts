// Values a build sets for the page; each has our own default.

// The same default as the native side's QUILLORA_WEB_HOST; the build passes the
// one setting to both halves (vite.config.ts defines it for the page).
const DEFAULT_WEB_HOST = 'quillora.fenwarder.app';

declare const __QUILLORA_WEB_HOST__: string | undefined;

/** The maker's web host: help links, message links, the yarn-library correction address and the API live there. */
export function makerWebHost(): string {
  const setting = typeof __QUILLORA_WEB_HOST__ === 'string' ? __QUILLORA_WEB_HOST__.trim() : '';
  return setting !== '' ? setting.toLowerCase() : DEFAULT_WEB_HOST;
}
