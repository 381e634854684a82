// The e-mail rule of the report form: one at-sign with a dot after it, no
// blanks or characters that would break a mail header, no invisible control,
// zero-width or direction characters, no empty domain labels, at most 320
// characters.
export const MAX_EMAIL_CHARS = 320;

const FORBIDDEN = /[\s<>,;"\\\p{Cc}\p{Cf}]/u;

export function isPlausibleEmail(text: string): boolean {
  if (text.length === 0 || text.length > MAX_EMAIL_CHARS) return false;
  if (FORBIDDEN.test(text)) return false;
  const at = text.indexOf('@');
  if (at <= 0 || text.indexOf('@', at + 1) !== -1) return false;
  const labels = text.slice(at + 1).split('.');
  return labels.length >= 2 && labels.every((label) => label.length > 0);
}
