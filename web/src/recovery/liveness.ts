// Whether the instance behind another session or lease still runs, as its
// instance lock tells: "dead" ends that session or lease at once, whatever its
// heartbeat says; "alive" and "unknown" leave it to the heartbeat's age.
import type { Liveness } from '../services/instances';

export type { Liveness };
export type LivenessCheck = (instanceId: string) => Promise<Liveness>;

/** Where nothing can tell (no native side): every session and lease follows its heartbeat. */
export const noLiveness: LivenessCheck = async () => 'unknown';

/** True only when the instance is known to have ended; a failing check tells nothing. */
export async function hasEnded(check: LivenessCheck, instanceId: string): Promise<boolean> {
  return (await check(instanceId).catch(() => 'unknown' as const)) === 'dead';
}
