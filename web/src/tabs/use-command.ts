// A registry command as a button shows it: label, shortcut, enabled and
// pressed state, kept current as the registry changes.
import { useSyncExternalStore } from 'react';
import type { Core } from '../core-record/core';
import { commandView, type CommandView } from '../commands';

export function useCommand(core: Core, id: string): CommandView | null {
  const version = useSyncExternalStore(
    (listener) => core.registry.subscribe(listener),
    () => core.registry.version,
  );
  void version;
  const record = core.registry.get(id);
  return record ? commandView(record, core.t, core.platform) : null;
}
