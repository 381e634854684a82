// Embroidery errors as text across the picture worker's boundary, and the
// text each kind shows the maker.
import type { Lookup } from '../../strings';
import { EmbroideryReadError, type EmbroideryErrorKind } from './design';

const KINDS: readonly EmbroideryErrorKind[] = ['tooBig', 'unknownFormat', 'corrupt', 'empty', 'noSize'];
const REASON_CHARS = 300;
const ENCODED_CHARS = 1_800;

/** "embroidery:" + kind, and for `corrupt` ":" + the URI-encoded first 300 characters of the message. */
export function embroideryErrorText(error: EmbroideryReadError): string {
  const base = `embroidery:${error.kind}`;
  return error.kind === 'corrupt' ? `${base}:${encodeURIComponent(error.message.slice(0, REASON_CHARS))}` : base;
}

/** The worker's error text back as an `EmbroideryReadError`; anything else stays a plain error. */
export function embroideryErrorFromText(text: string): Error {
  const m = /^embroidery:([a-zA-Z]+)(?::([\s\S]*))?$/.exec(text);
  const kind = m?.[1] as EmbroideryErrorKind | undefined;
  if (!m || !kind || !KINDS.includes(kind)) return new Error(text);
  let reason = '';
  if (kind === 'corrupt' && m[2] !== undefined) {
    const encoded = m[2].slice(0, ENCODED_CHARS);
    try {
      reason = decodeURIComponent(encoded);
    } catch {
      // A cut in the middle of an escape: decode up to the last whole one.
      const whole = encoded.replace(/%[0-9a-fA-F]?$/, '');
      try {
        reason = decodeURIComponent(whole);
      } catch {
        reason = '';
      }
    }
  }
  return new EmbroideryReadError(kind, reason.slice(0, REASON_CHARS));
}

/** The text the photo screen shows for a refused design. */
export function embroideryRefusalText(error: EmbroideryReadError, t: Lookup): string {
  switch (error.kind) {
    case 'tooBig':
      return t('imports.embroidery.tooBig', { max: 32 });
    case 'unknownFormat':
      return t('imports.embroidery.unknownFormat');
    case 'corrupt':
      return error.message !== ''
        ? t('imports.embroidery.corruptReason', { reason: error.message })
        : t('imports.embroidery.corrupt');
    case 'empty':
      return t('imports.embroidery.empty');
    case 'noSize':
      return t('imports.embroidery.noSize');
  }
}
