// The remote configuration document: a compact signed document of type
// "config+v1" whose payload passes the configuration schema.

import type { PublicKeyMap } from './keys';
import { checkPayload, type RemoteConfigPayload } from './schema';
import { checkSignedDocument } from './signature-check';
import type { RejectReason } from './verify';

export const CONFIG_TYP = 'config+v1';

export type ConfigVerdict =
  | { ok: true; kid: string; payload: RemoteConfigPayload }
  | { ok: false; reason: RejectReason; detail: string };

export async function verifyConfigDocument(
  text: unknown,
  keys: PublicKeyMap,
  options: { webHost?: string } = {},
): Promise<ConfigVerdict> {
  const signed = await checkSignedDocument(text, keys, CONFIG_TYP);
  if (!signed.ok) return signed;
  const checked = checkPayload(signed.payload, options);
  if (!checked.ok) return { ok: false, reason: 'malformed', detail: `${checked.path}: ${checked.reason}` };
  return { ok: true, kid: signed.kid, payload: checked.payload };
}

export type ConfigSource = 'defaults' | 'cached' | 'fetched' | 'fixture';

export type Choice = {
  payload: RemoteConfigPayload;
  source: 'defaults' | 'cached' | 'fetched';
  /** True when the fetched text won and belongs in the cache file. */
  write: boolean;
  /** Why the fetched text lost, when there was one and it did. */
  rejected: RejectReason | 'stale' | null;
};

/**
 * Picks the payload in force from the cached and the fetched document. A valid
 * fetched document wins unless a valid cached one has a higher serial.
 */
export function choosePayload(
  cached: ConfigVerdict | null,
  fetched: ConfigVerdict | null,
  defaults: RemoteConfigPayload,
): Choice {
  const cachedValid = cached?.ok ? cached : null;
  let rejected: Choice['rejected'] = null;
  if (fetched) {
    if (!fetched.ok) rejected = fetched.reason;
    else if (cachedValid && fetched.payload.serial < cachedValid.payload.serial) rejected = 'stale';
    else return { payload: fetched.payload, source: 'fetched', write: true, rejected: null };
  }
  if (cachedValid) return { payload: cachedValid.payload, source: 'cached', write: false, rejected };
  return { payload: defaults, source: 'defaults', write: false, rejected };
}
