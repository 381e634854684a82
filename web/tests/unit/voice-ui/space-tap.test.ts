// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { SpaceTaps } from '../../../src/voice-ui/space-tap';

document.body.innerHTML = `
  <main id="free"><p id="para">text</p></main>
  <button id="button">b</button>
  <div role="tab" id="tab">t</div>
  <input id="field" />
  <textarea id="area"></textarea>
  <div contenteditable="true"><span id="editable">e</span></div>
  <div contenteditable="false"><span id="notEditable">n</span></div>
  <div data-keys="local"><span id="local">l</span></div>
  <ol role="listbox" id="plainList"><li id="inPlainList">r</li></ol>
  <ol role="listbox" data-space-taps id="tapList"><li id="inTapList">r</li></ol>
  <div class="stage"><canvas id="chart"></canvas></div>
  <section data-progress-view><p id="inTracker">p</p></section>
`;
const el = (id: string) => document.getElementById(id);

interface Press {
  target?: string;
  holdMs?: number;
  ctrl?: boolean;
  alt?: boolean;
  meta?: boolean;
  repeat?: boolean;
  pointer?: boolean;
  tracker?: boolean;
}

/** Presses and releases Space as described; answers whether a tap was counted and whether the press's default was prevented. */
function press(p: Press): { taps: number; prevented: boolean } {
  let now = 0;
  let taps = 0;
  const accepts = p.tracker ? (t: EventTarget | null) => t instanceof Element && t.closest('.stage, [data-progress-view]') !== null : undefined;
  const taper = new SpaceTaps({ active: () => true, onTap: () => taps++, accepts, now: () => now });
  let prevented = false;
  const key = (repeat = false) => ({
    key: ' ', code: 'Space', repeat, ctrlKey: !!p.ctrl, altKey: !!p.alt, metaKey: !!p.meta,
    target: el(p.target ?? 'para'), preventDefault: () => (prevented = true),
  });
  taper.keydown(key());
  const down = prevented;
  if (p.repeat) taper.keydown(key(true));
  if (p.pointer) taper.pointerdown();
  now += p.holdMs ?? 80;
  taper.keyup(key());
  return { taps, prevented: down };
}

describe('Space taps while reading', () => {
  it.each<[string, Press, number, boolean]>([
    ['a quick tap', {}, 1, true],
    ['a tap of exactly 250 ms', { holdMs: 250 }, 1, true],
    ['held 300 ms', { holdMs: 300 }, 0, true],
    ['with Ctrl', { ctrl: true }, 0, false],
    ['with Alt', { alt: true }, 0, false],
    ['with Super', { meta: true }, 0, false],
    ['a key repeat', { repeat: true }, 0, true],
    ['a pointer press during it', { pointer: true }, 0, true],
    ['on a button', { target: 'button' }, 0, false],
    ['on a tab', { target: 'tab' }, 0, false],
    ['in a text field', { target: 'field' }, 0, false],
    ['in a text area', { target: 'area' }, 0, false],
    ['in editable content', { target: 'editable' }, 0, false],
    ['in content marked not editable', { target: 'notEditable' }, 1, true],
    ['in a place that keeps its keys', { target: 'local' }, 0, false],
    ['in a list box', { target: 'inPlainList' }, 0, false],
    ['in a list box that lets taps through', { target: 'inTapList' }, 1, true],
    ['in the progress tracker, outside its chart and view', { tracker: true }, 0, false],
    ['in the progress tracker, on its chart', { tracker: true, target: 'chart' }, 1, true],
    ['in the progress tracker, in its view', { tracker: true, target: 'inTracker' }, 1, true],
  ])('%s', (_name, p, taps, prevented) => {
    // An accepted press keeps the page from scrolling or pressing, even when it turns out too long; a refused one is left alone.
    expect(press(p)).toEqual({ taps, prevented });
  });

  it('counts nothing while the reader is off, and leaves the key to the page', () => {
    let taps = 0;
    let prevented = false;
    const taper = new SpaceTaps({ active: () => false, onTap: () => taps++, now: () => 0 });
    const e = { key: ' ', repeat: false, ctrlKey: false, altKey: false, metaKey: false, target: el('para'), preventDefault: () => (prevented = true) };
    taper.keydown(e);
    taper.keyup(e);
    expect([taps, prevented]).toEqual([0, false]);
  });
});
