// The signature checker (Ed25519 with its SHA-2 hashes, about a tenth of the start script's own
// set-up time) is a chunk of its own, loaded with the first signed document checked. A checker
// that does not come leaves the document unverified, never verified.

import { loadOnce } from '../core/load-once';
import type { PublicKeyMap } from './keys';
import type { Rejection, SignedPayload } from './verify';

const checker = loadOnce(() => import('./verify'));

/** The refusal's detail when the checker did not load: the document itself was never judged. */
export const CHECKER_NOT_LOADED = 'the signature checker did not load';

/** `verifySignedDocument`, once its checker is in; a failed load of the checker is a refusal. */
export async function checkSignedDocument(
  text: unknown,
  keys: PublicKeyMap,
  typ: string,
  maxChars?: number,
): Promise<SignedPayload | Rejection> {
  let verify: typeof import('./verify').verifySignedDocument;
  try {
    verify = (await checker.load()).verifySignedDocument;
  } catch {
    return { ok: false, reason: 'bad_signature', detail: CHECKER_NOT_LOADED };
  }
  return verify(text, keys, typ, maxChars);
}
