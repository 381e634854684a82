// Which archive entry names are safe to keep, write and hand to the chart.

const FORBIDDEN = /[\\<>:"|?*\u0000-\u001f]/;
const DEVICE_NAME = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\..*)?$/i;

export function isSafeEntryName(name: unknown): boolean {
  if (typeof name !== 'string' || name.length < 1 || name.length > 255) return false;
  if (name.startsWith('/') || name.endsWith('/') || FORBIDDEN.test(name)) return false;
  for (const segment of name.split('/')) {
    if (segment === '' || segment === '.' || segment === '..' || segment === '__proto__') return false;
    if (segment.endsWith('.') || segment.endsWith(' ') || DEVICE_NAME.test(segment)) return false;
  }
  return true;
}
