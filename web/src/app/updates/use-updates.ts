// The window's update controller and its state, for the views.
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { Core } from '../../core-record/core';
import { useCore } from '../../core-record/core-context';
import type { UpdateController, UpdateState } from './controller';
import { updateControllerFor, type UpdateServices } from './for-context';

export function useUpdates(): { core: Core<UpdateServices>; controller: UpdateController; state: UpdateState } {
  const core = useCore() as Core<UpdateServices>;
  const controller = updateControllerFor(core);
  const state = useSyncExternalStore(controller.subscribe, controller.getSnapshot);
  return { core, controller, state };
}

/** The running version, asked once; null until known or when unknown. */
export function useCurrentVersion(core: Core): string | null {
  const [current, setCurrent] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    core.services
      .appVersion()
      .then((v) => live && setCurrent(typeof v === 'string' && v.trim() ? v : null))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [core]);
  return current;
}
