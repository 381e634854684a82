// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { DiagnosticsStore } from '../../../src/core-record/shell-stores';
import { AboutDialog, SettingsDialog, settingsDialogCommands, versionLabel } from '../../../src/settings-dialog';
import { createLookup, shellStrings } from '../../../src/strings';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted[] = [];
afterEach(() => {
  mounted.forEach((m) => m.unmount());
  mounted = [];
});

const key = (el: Element, k: string) => act(() => { el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })); });

describe('version label', () => {
  const t = createLookup(shellStrings);
  it.each([
    ['1.1.0-rc.2+build', '1.1.0 Release candidate 2'],
    ['2.0.0-beta.3', '2.0.0 Beta 3'],
    ['1.0.2', '1.0.2'],
    ['1.0-rc.1', '1.0-rc.1'],
    ['1.4.0-beta.2', '1.4.0 Beta 2'],
    ['1.4.0-rc.1+build.7', '1.4.0 Release candidate 1'],
    ['1.4.0+abc', '1.4.0'],
    ['1.4.0-alpha.1', '1.4.0-alpha.1'],
    ['  1.4.0-beta.2 ', '1.4.0 Beta 2'],
    ['1.4.0+a+b', '1.4.0+a'],
  ])('%s → %s', (version, shown) => expect(versionLabel(version, t)).toBe(shown));
});

describe('settings dialog', () => {
  it('opens with mod+comma and moves between sections by keyboard, wrapping, with Home and End', async () => {
    const { core } = await shellCore();
    act(() => { core.registry.register(settingsDialogCommands(core.overlays)); });
    await act(async () => { await core.registry.execute('app.settings'); });
    expect(core.overlays.get().dialogs.at(-1)?.kind).toBe('settings');
    const m = mount(core, <SettingsDialog dialog={{ kind: 'settings' }} close={() => undefined} />);
    mounted.push(m);
    const tabs = () => [...document.querySelectorAll<HTMLElement>('[role="tab"]')];
    expect(tabs().map((t) => t.textContent)).toEqual(['Appearance', 'Editing', 'Your brand', 'Files']);
    tabs()[0].focus();
    const seen: string[] = [];
    for (const k of ['ArrowUp', 'ArrowDown', 'ArrowDown', 'Home', 'End']) {
      key(document.activeElement!, k);
      seen.push(document.activeElement!.textContent!);
    }
    expect(seen).toEqual(['Files', 'Appearance', 'Editing', 'Appearance', 'Files']);
    expect(document.querySelector('[role="tabpanel"]')?.textContent).toContain('A chart is saved when you save it.');
  });

  it('writes every control to the settings at once', async () => {
    const { core } = await shellCore();
    const m = mount(core, <SettingsDialog dialog={{ kind: 'settings' }} close={() => undefined} />);
    mounted.push(m);
    const radio = (name: string) => document.querySelector<HTMLInputElement>(`input[aria-label="${name}"]`)!;
    act(() => radio('Midnight').click());
    expect(core.settings.get().appearance.darkTheme).toBe('midnight');
    const reduce = [...document.querySelectorAll('label')].find((l) => l.textContent === 'Reduce motion')!;
    act(() => document.getElementById(reduce.htmlFor)!.click());
    expect(core.settings.get().appearance.reduceMotion).toBe(true);
    expect(document.body.textContent).toMatch(/Easy to read · \d+\.\d:1/);
  });

  it('keeps brand terms within 4,000 characters and counts them past 3,600', async () => {
    const { core } = await shellCore();
    const m = mount(core, <SettingsDialog dialog={{ kind: 'settings' }} close={() => undefined} />);
    mounted.push(m);
    act(() => [...document.querySelectorAll<HTMLElement>('[role="tab"]')][2].click());
    const terms = document.querySelector('textarea')!;
    expect(terms.maxLength).toBe(4000);
    act(() => core.settings.update((s) => ({ ...s, brand: { ...s.brand, terms: 'x'.repeat(3600) } })));
    expect(document.body.textContent).not.toContain('of 4000 characters');
    act(() => core.settings.update((s) => ({ ...s, brand: { ...s.brand, terms: 'x'.repeat(3601) } })));
    expect(document.body.textContent).toMatch(/3,?601 of 4,?000 characters/);
    const name = document.querySelector<HTMLInputElement>('input[type="text"]')!;
    expect(name.maxLength).toBe(80);
  });
});

describe('about box', () => {
  it('shows the version label, the platform word and the files handed over', async () => {
    const { core } = await shellCore();
    const diagnostics = new DiagnosticsStore();
    diagnostics.addOpenedFiles(['/home/ann/Rug.qlc']);
    Object.assign(core, { diagnostics });
    const m = mount(core, <AboutDialog dialog={{ kind: 'about' }} close={() => undefined} version="1.1.0-rc.2+build" />);
    mounted.push(m);
    const facts = document.querySelector('.ql-about__facts')!.textContent;
    expect(facts).toContain('1.1.0 Release candidate 2');
    expect(facts).toContain('linux');
    expect(facts).toContain('/home/ann/Rug.qlc');
    expect(facts).toContain('desktop app');
    expect(document.querySelector('[role="dialog"], dialog')?.textContent).toContain('About Quillora');
  });
});
