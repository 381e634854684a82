// The palette over the editor's own commands, with the labels and keywords
// the window shows: what a person types finds what they mean.
import { describe, expect, it } from 'vitest';
import { CommandRegistry } from '../../../src/commands';
import { editorCommands } from '../../../src/editor';
import { buildCandidates, rankEntries } from '../../../src/palette';
import { SettingsStore } from '../../../src/settings';
import { rig, t } from '../editor/harness';
import { MemoryStorage } from '../helpers/memory-storage';

async function ranked(query: string): Promise<{ id: string; label: string }[]> {
  const r = rig();
  const registry = new CommandRegistry();
  registry.register(editorCommands(r.ctl, { isCanvasFocused: () => false }));
  const settings = await SettingsStore.load(new MemoryStorage(), 'en-US');
  const entries = buildCandidates({
    registry, settings, t, platform: 'linux', hasSelection: () => false, openUrl: async () => undefined,
    overlays: { showToast: () => 0 },
  });
  return rankEntries(entries, query, {}, 0).map(({ entry }) => ({ id: entry.id, label: entry.label }));
}

describe('palette over the real commands', () => {
  it('"zoom" finds the whole zoom family, "Fit chart" and "100%" among them', async () => {
    const found = (await ranked('zoom')).map((e) => e.id);
    for (const id of ['view.zoomIn', 'view.zoomOut', 'view.zoomFit', 'view.zoom100', 'view.zoomSelection']) expect(found).toContain(id);
  });

  it('"zf" finds "Fit chart" first, through the initials of its keywords', async () => {
    const [first] = await ranked('zf');
    expect(first).toEqual({ id: 'view.zoomFit', label: 'Fit chart' });
  });

  it('"flp" finds "Flip horizontal" through letters in order', async () => {
    const found = await ranked('flp');
    expect(found.map((e) => e.id)).toContain('edit.flipH');
  });
});
