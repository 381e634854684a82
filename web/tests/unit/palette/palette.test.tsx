// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OverlayLayer } from '../../../src/overlays';
import { buildCandidates, Palette } from '../../../src/palette';
import { mount, press, shellCore, type Mounted } from '../helpers/shell-core';
import { typeInto } from '../helpers/dom-input';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

const rows = () => Array.from(document.querySelectorAll('[role="option"]')).map((o) => o.getAttribute('data-entry'));
const activeRow = () => document.querySelector('[role="option"][aria-selected="true"]')?.getAttribute('data-entry');
function type(text: string) {
  const input = document.querySelector<HTMLInputElement>('[role="combobox"]')!;
  typeInto(input, text);
  return input;
}

async function openPalette() {
  const { core } = await shellCore();
  (core as unknown as { services: unknown }).services = { platform: { os: 'linux', runtime: 'desktop' }, shell: { openUrl: vi.fn(async () => undefined) } };
  (core as unknown as { remoteConfig: unknown }).remoteConfig = { subscribe: () => () => undefined, getSnapshot: () => 1 };
  const ran: string[] = [];
  core.registry.register([
    { id: 'app.commandPalette', labelKey: 'cmd.commandPalette', run: () => core.overlays.setPalette(!core.overlays.get().palette) },
    { id: 'color.replace', labelKey: 'context.replaceColor', run: () => void ran.push('color.replace') },
    { id: 'tool.draw', labelKey: 'cmd.draw', group: 'tool', run: () => void ran.push('tool.draw') },
    { id: 'tool.mirror', labelKey: 'cmd.mirror', group: 'tool', advanced: true, run: () => void ran.push('tool.mirror') },
    { id: 'help.center', labelKey: 'cmd.helpCenter', shortcuts: [{ key: 'F1' }], run: () => void ran.push('help.center') },
  ]);
  const opener = document.createElement('button');
  document.body.appendChild(opener);
  opener.focus();
  mounted = mount(core, <OverlayLayer dialogViews={{}} palette={<Palette now={() => 1000} />} />);
  act(() => core.overlays.setPalette(true));
  return { core, ran, opener };
}

describe('the command palette', () => {
  it('finds by synonyms, runs with Enter, remembers the use and gives focus back', async () => {
    const { core, ran, opener } = await openPalette();
    expect(core.dispatcher.suspended).toBe(true);
    expect(document.activeElement?.getAttribute('role')).toBe('combobox');
    expect(rows()).not.toContain('app.commandPalette');
    const input = type('pencil');
    expect(rows()[0]).toBe('tool.draw');
    press(input, { key: 'Enter' });
    expect(ran).toEqual(['tool.draw']);
    expect(core.overlays.get().palette).toBe(false);
    expect(core.settings.get().palette.recent).toEqual(['tool.draw']);
    expect(core.settings.get().palette.usage['tool.draw']).toEqual({ count: 1, last: 1000 });
    act(() => mounted!.root.render(null));
    expect(document.activeElement).toBe(opener);
    expect(core.dispatcher.suspended).toBe(false);
  });

  it('keeps the palette open for a color command run with Ctrl+Enter; Tab jumps to the next group', async () => {
    const { core, ran } = await openPalette();
    const input = type('replace');
    press(input, { key: 'Enter', ctrlKey: true });
    expect(ran).toEqual(['color.replace']);
    expect(core.overlays.get().palette).toBe(true);
    type('re');
    const groups = rows();
    expect(activeRow()).toBe(groups[0]);
    press(input, { key: 'Tab' });
    expect(activeRow()).not.toBe(groups[0]);
    press(input, { key: 'ArrowUp' });
    press(input, { key: 'ArrowUp' });
    press(input, { key: 'ArrowUp' });
    expect(activeRow()).toBe(groups[0]);
    press(input, { key: 'Escape' });
    expect(core.overlays.get().palette).toBe(false);
  });

  it('offers a help-centre search when nothing matches', async () => {
    const { core } = await openPalette();
    const input = type('  ?!?  ');
    expect(rows()).toEqual(['help:search']);
    expect(document.body.textContent).toContain('Nothing matches “?!?”.');
    press(input, { key: 'Enter' });
    const openUrl = (core.services as unknown as { shell: { openUrl: ReturnType<typeof vi.fn> } }).shell.openUrl;
    await act(async () => undefined);
    expect(openUrl.mock.calls[0][0]).toMatch(/\/help\?q=%3F!%3F$/);
  });

  it('tags advanced commands in simple mode and lists settings and help articles', async () => {
    const { core } = await shellCore();
    core.registry.register([{ id: 'tool.mirror', labelKey: 'cmd.mirror', advanced: true, run: () => undefined }]);
    const entries = buildCandidates({ ...core, openUrl: async () => undefined, hasSelection: () => false });
    expect(entries.find((e) => e.id === 'tool.mirror')!.tags).toEqual(['Advanced']);
    expect(entries.find((e) => e.id === 'help:recovering-after-a-crash')!.keywords).toContain('crash');
    const theme = entries.find((e) => e.id === 'setting:theme:midnight')!;
    expect(theme.label).toBe('Theme: Midnight');
    theme.run();
    expect(core.settings.get().appearance).toMatchObject({ follow: 'dark', darkTheme: 'midnight', highContrast: false });
    entries.find((e) => e.id === 'setting:terms:UK')!.run();
    expect(core.settings.get().editor.terms).toBe('UK');
  });
});
