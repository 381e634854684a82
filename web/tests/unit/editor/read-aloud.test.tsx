// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CommandRecord } from '../../../src/commands';
import { setCells } from '../../../src/core';
import { readAloudCommands } from '../../../src/editor/commands/read-aloud-commands';
import { InstructionsPanel } from '../../../src/editor/panels/InstructionsPanel';
import type { ListenEvent } from '../../../src/services/voice';
import type { ReadAloudSettings } from '../../../src/settings/types';
import type { ReadAloudServices } from '../../../src/voice-ui';
import { fakeSpeech, flush, prefsOf } from '../voice/helpers/fakes';
import { chart, rig } from './harness';
import { typeInto } from '../helpers/dom-input';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let el: HTMLDivElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  el?.remove();
  root = null;
});

function setup(options: { prefs?: Partial<ReadAloudSettings>; voices?: boolean; listenFails?: string; rows?: number } = {}) {
  const pattern = chart({ cols: 4, rows: options.rows ?? 3 });
  pattern.cells.fill(1);
  pattern.cells[0] = 2;
  const speech = fakeSpeech();
  if (options.voices === false) speech.setVoices([]);
  const prefs = prefsOf(options.prefs);
  const saved: Partial<ReadAloudSettings>[] = [];
  const sessions: { onEvent: (e: ListenEvent) => void; stop: ReturnType<typeof vi.fn> }[] = [];
  const mics = new Map<string, () => void>();
  const services: ReadAloudServices = {
    speech,
    prefs: () => prefs,
    onPrefs: (patch) => {
      Object.assign(prefs, patch);
      saved.push(patch);
    },
    os: 'linux',
    listen: {
      start: async (_lang, _commands, onEvent) => {
        if (options.listenFails) throw options.listenFails;
        const session = { onEvent, stop: vi.fn() };
        sessions.push(session);
        return { stop: session.stop };
      },
      openSettings: vi.fn(),
    },
    voice: { enabled: true, quietMinutes: 10 },
    onListening: (key, stop) => (stop ? mics.set(key, stop) : mics.delete(key)),
  };
  const r = rig({ pattern, props: { readAloud: services, instructionFormatDefault: undefined } });
  const commands = readAloudCommands(r.ctl);
  const cmd = (id: string): CommandRecord => commands.find((c) => c.id === id)!;
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  const mount = () => act(() => root!.render(r.ctl.store.get().instructionsOpen ? <InstructionsPanel ctl={r.ctl} run={() => {}} enabled={() => true} /> : <p />));
  const settle = () => act(async () => void (await flush()));
  const key = async (k: string, target: Element = el!.querySelector('[role="listbox"]')!) => {
    await act(async () => {
      target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
      await flush();
    });
  };
  const finish = () => act(async () => void (await speech.finishAll()));
  const button = (name: string) => [...el!.querySelectorAll('button')].find((b) => b.textContent?.trim() === name) ?? null;
  const bar = () => el!.querySelector('[data-reading-bar]');
  /** The panel open and reading its first row. */
  const startReading = async () => {
    r.ctl.store.set({ instructionsOpen: true });
    mount();
    await act(async () => void cmd('readAloud.toggle').run());
    await settle();
  };
  return { ...r, startReading, view: el, speech, prefs, saved, sessions, mics, cmd, mount, settle, key, finish, button, bar };
}

const state = (c: CommandRecord) => ({ enabled: c.isEnabled?.() ?? true, visible: c.isVisible?.() ?? true, hidden: !!c.hidden, checked: c.isChecked?.() ?? false });

describe('reading rows aloud in the instructions panel', () => {
  it('the toggle opens the closed panel and starts reading once it is there; the stepping commands wake only then', async () => {
    const s = setup();
    s.mount();
    for (const id of ['readAloud.next', 'readAloud.back', 'readAloud.repeat', 'readAloud.pause', 'readAloud.stop', 'readAloud.talk']) {
      expect(state(s.cmd(id)), id).toMatchObject({ enabled: false, hidden: true });
    }
    expect(state(s.cmd('readAloud.toggle'))).toMatchObject({ enabled: true, visible: true, checked: false });
    await act(async () => void s.cmd('readAloud.toggle').run());
    expect(s.ctl.store.get().instructionsOpen).toBe(true);
    s.mount();
    await s.settle();
    expect(s.bar()?.textContent).toContain('Reading row 1');
    expect(s.speech.said[0]).toMatch(/^Row 1\b/);
    expect(state(s.cmd('readAloud.toggle')).checked).toBe(true);
    expect(state(s.cmd('readAloud.next')).enabled).toBe(true);
    // Hold to talk belongs to hold mode only.
    expect(state(s.cmd('readAloud.talk')).enabled).toBe(false);
    await act(async () => void s.cmd('readAloud.toggle').run());
    expect(s.bar()).toBeNull();
  });

  it('N, B, R, P and Escape in the panel step, repeat, pause and stop', async () => {
    const s = setup();
    await s.startReading();
    await s.finish();
    await s.key('n');
    await s.settle();
    expect(s.bar()?.textContent).toContain('Reading row 2');
    expect(s.view.querySelector('[role="option"][aria-selected="true"]')?.textContent).toMatch(/^Row 2/);
    await s.finish();
    await s.key('b');
    await s.settle();
    expect(s.bar()?.textContent).toContain('Reading row 1');
    const before = s.speech.said.length;
    await s.key('r');
    expect(s.speech.said.slice(before)[0]).toMatch(/^Row 1\b/);
    await s.key('p');
    expect(s.bar()?.textContent).toContain('Paused on row 1');
    expect(s.button('Resume')).not.toBeNull();
    await s.key('Escape');
    expect(s.bar()).toBeNull();
  });

  it('every choice in Voice and speed is saved at once, and Escape closes the panel only', async () => {
    const s = setup();
    await s.startReading();
    act(() => s.button('Voice and speed')!.click());
    const panel = s.view.querySelector<HTMLElement>('[aria-label="Voice and speed"]')!;
    const voiceList = panel.querySelector('select')!;
    expect([...voiceList.options].map((o) => o.textContent)).toEqual(['Default voice', 'A · American English', 'B · British English']);
    act(() => {
      voiceList.value = 'native:b';
      voiceList.dispatchEvent(new Event('change', { bubbles: true }));
    });
    const slider = panel.querySelector<HTMLInputElement>('input[type="range"]')!;
    typeInto(slider, '-3');
    const click = (label: string) => act(() => [...panel.querySelectorAll('label')].find((l) => l.textContent?.includes(label))!.querySelector('input')!.click());
    click('One color at a time');
    click('Letters');
    click('While I hold');
    click('Hears me better');
    expect(s.saved).toEqual([{ voice: 'native:b' }, { rate: 0.7 }, { unit: 'color' }, { colors: 'letters' }, { listenMode: 'hold' }, { listenSensitivity: 'relaxed' }]);
    expect(panel.textContent).toContain('70% of normal speed');
    expect(panel.textContent).toContain('Hold the mic button, or the M key, while you speak.');
    await s.key('Escape', slider);
    expect(s.view.querySelector('[aria-label="Voice and speed"]')).toBeNull();
    expect(s.bar()).not.toBeNull();
  });

  it('with no voices it says how to add them on Linux and offers to look again', async () => {
    const s = setup({ voices: false });
    await s.startReading();
    expect(s.bar()?.textContent).toContain('espeak-ng');
    s.speech.setVoices([{ id: 'native:a', name: 'A', lang: 'en-US', source: 'native', isDefault: true }]);
    act(() => s.button('Check again')!.click());
    await s.settle();
    expect(s.bar()?.textContent).toContain('Reading row 1');
  });
});

describe('when the panel may no longer read', () => {
  it('stops reading, and the open microphone with it, when the tab goes to the background or the rows go away', async () => {
    const s = setup();
    await s.startReading();
    await s.finish();
    await act(async () => void s.cmd('readAloud.listen').run());
    await s.settle();
    expect(s.mics.size).toBe(1);
    s.ctl.setProps({ ...s.ctl.props, active: false });
    s.mount();
    await s.settle();
    expect([s.bar(), s.mics.size, s.sessions[0]!.stop.mock.calls.length]).toEqual([null, 0, 1]);

    s.ctl.setProps({ ...s.ctl.props, active: true });
    await act(async () => void s.cmd('readAloud.toggle').run());
    await s.settle();
    expect(s.bar()).not.toBeNull();
    // Every square the background: no rows to read, so the list and its reader go.
    await act(async () => {
      s.doc.execute(setCells([0], 1));
      await new Promise((done) => setTimeout(done, 300));
    });
    expect(s.bar()).toBeNull();
    expect(state(s.cmd('readAloud.next')).enabled).toBe(false);
  });
});

describe('voice commands in the panel', () => {
  it('the microphone opens from its button, the listen command shows it checked, and what was heard acts and shows', async () => {
    const s = setup();
    await s.startReading();
    await s.finish();
    expect(state(s.cmd('readAloud.listen'))).toMatchObject({ visible: true, checked: false });
    await act(async () => void s.button("Listen for 'next'")!.click());
    await s.settle();
    expect(state(s.cmd('readAloud.listen')).checked).toBe(true);
    expect(s.mics.size).toBe(1);
    expect(s.bar()?.textContent).toContain('Listening happens on this computer.');
    await act(async () => {
      s.sessions[0]!.onEvent({ type: 'heard', id: 'next', phrase: 'next', confidence: 'high' });
      await flush();
    });
    expect(s.bar()?.textContent).toContain('Heard: next');
    expect(s.bar()?.textContent).toContain('Reading row 2');
    // Closing the session that showed the privacy line remembers it was seen.
    await act(async () => void s.button('Stop listening')!.click());
    expect(s.sessions[0]!.stop).toHaveBeenCalled();
    expect(s.saved).toContainEqual({ listenNoticeSeen: true });
    expect(s.mics.size).toBe(0);
  });

  it('in hold mode the button listens while the pointer holds it, and the talk command wakes', async () => {
    const s = setup({ prefs: { listenMode: 'hold' } });
    await s.startReading();
    expect(state(s.cmd('readAloud.talk')).enabled).toBe(true);
    const mic = s.button('Hold to talk')!;
    await act(async () => {
      mic.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, isPrimary: true, button: 0, pointerId: 1 }));
      await flush();
    });
    expect(s.sessions.length).toBe(1);
    expect(mic.getAttribute('aria-pressed')).toBe('true');
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    mic.dispatchEvent(menu);
    expect(menu.defaultPrevented).toBe(true);
    await act(async () => void mic.dispatchEvent(new PointerEvent('pointerup', { bubbles: true, isPrimary: true, pointerId: 1 })));
    expect(mic.getAttribute('aria-pressed')).toBe('false');
  });

  it('a denied microphone on Linux shows its text and Check again, with no Open Settings that could only fail', async () => {
    const s = setup({ listenFails: 'micDenied' });
    await s.startReading();
    await act(async () => void s.cmd('readAloud.listen').run());
    await s.settle();
    expect(s.bar()?.textContent).toContain("Quillora can't use the microphone.");
    expect(s.button('Check again')).not.toBeNull();
    expect(s.button('Open Settings')).toBeNull();
  });
});
