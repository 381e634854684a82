// Which running instances of the program are alive. Each page asks the
// native side to hold a lock for its instance id while its process runs; any
// page may then ask whether the instance behind a session or lease still runs.
import type { Transport } from './transport';

/** `unknown`: that instance holds no lock file (an older program, or one that could not take it). */
export type Liveness = 'alive' | 'dead' | 'unknown';

export interface InstancesService {
  /** Holds this page's lock for the rest of its process; false when it could not be taken. */
  hold(instanceId: string): Promise<boolean>;
  liveness(instanceId: string): Promise<Liveness>;
}

export function createInstancesService(t: Transport): InstancesService {
  return {
    async hold(instanceId) {
      try {
        return (await t.invoke('hold_instance_alive', { instanceId })) === true;
      } catch {
        return false;
      }
    },
    async liveness(instanceId) {
      try {
        const answer = await t.invoke('instance_alive', { instanceId });
        return answer === 'alive' || answer === 'dead' ? answer : 'unknown';
      } catch {
        return 'unknown';
      }
    },
  };
}
