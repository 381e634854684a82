// Simple and advanced mode over the core record, and running a command in
// the mode it needs.
import { effectiveMode, type SettingsStore } from '../settings';
import type { Lookup } from '../strings';
import type { CommandRegistry } from './registry';
import type { CommandArgs } from './types';

export interface ModeContext {
  settings: SettingsStore;
  registry: CommandRegistry;
  t: Lookup;
  overlays: { showToast(toast: { message: string; action?: { label: string; run: () => void } }): number };
  /** The craft of the active chart, or null with no chart open. */
  activeCraft?: () => string | null;
}

export function currentMode(ctx: Pick<ModeContext, 'settings' | 'activeCraft'>): 'simple' | 'advanced' {
  return effectiveMode(ctx.settings.get(), ctx.activeCraft?.() ?? null);
}

/** Stores the choice and tells the registry's listeners, so menus and the palette follow. */
export function setMode(ctx: Pick<ModeContext, 'settings' | 'registry'>, value: 'simple' | 'advanced'): void {
  ctx.settings.update((s) => (s.mode.value === value && s.mode.touched ? s : { ...s, mode: { value, touched: true } }));
  ctx.registry.notifyStateChanged();
}

/**
 * Runs a command by id. An advanced-only command in simple mode first turns
 * advanced mode on, with a toast that offers to switch back.
 */
export async function runCommand(ctx: ModeContext, id: string, args?: CommandArgs): Promise<boolean> {
  const record = ctx.registry.get(id);
  if (!record) return false;
  if (record.advanced && currentMode(ctx) === 'simple') {
    setMode(ctx, 'advanced');
    ctx.overlays.showToast({
      message: ctx.t('mode.toast.switched'),
      action: { label: ctx.t('mode.toast.switchBack'), run: () => setMode(ctx, 'simple') },
    });
  }
  return ctx.registry.execute(id, args);
}
