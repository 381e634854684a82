// The e-mail rule of the report form: one at-sign with a dot after it, no
// blanks or characters that would break a mail header, at most 320 characters.
export const MAX_EMAIL_CHARS = 320;

export function isPlausibleEmail(text: string): boolean {
  if (text.length === 0 || text.length > MAX_EMAIL_CHARS) return false;
  if (/[\s<>,;"\\]/.test(text)) return false;
  const at = text.indexOf('@');
  if (at <= 0 || text.indexOf('@', at + 1) !== -1) return false;
  const domain = text.slice(at + 1);
  const dot = domain.indexOf('.');
  return dot > 0 && dot < domain.length - 1;
}
