// @vitest-environment jsdom
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { setCells, setInstructionSettings } from '../../../src/core';
import { instructionsCommands } from '../../../src/editor/commands/instructions-commands';
import { InstructionsPanel } from '../../../src/editor/panels/InstructionsPanel';
import { instructionsOutcome, steppedIndex } from '../../../src/editor/panels/instructions-view';
import { chart, rig, type Rig } from './harness';
import { typeInto } from '../helpers/dom-input';
import { panelHost } from './panel-host';

const panels = panelHost();

/** A 4 × 3 chart with two colours, its panel open and shown. */
function openPanel(fill: 'two' | 'background' = 'two', rows = 3): Rig & { el: HTMLElement; run: (id: string) => void } {
  const pattern = chart({ cols: 4, rows });
  pattern.cells.fill(1);
  if (fill === 'two') pattern.cells[0] = 2;
  const r = rig({ pattern, props: { instructionFormatDefault: undefined } });
  r.ctl.store.set({ instructionsOpen: true });
  const commands = instructionsCommands(r.ctl);
  const run = (id: string) => commands.find((c) => c.id === id)!.run();
  const el = panels.show(<InstructionsPanel ctl={r.ctl} run={() => {}} enabled={() => true} />);
  return { ...r, el, run };
}

const text = (el: HTMLElement) => el.textContent ?? '';
const button = (el: HTMLElement, name: string) => [...el.querySelectorAll('button')].find((b) => b.textContent === name)!;
const select = (el: HTMLElement, label: string) => [...el.querySelectorAll('label')].find((l) => l.textContent?.startsWith(label))!.querySelector('select')!;
function choose(s: HTMLSelectElement, value: string) {
  act(() => {
    s.value = value;
    s.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

describe('the written-instructions view', () => {
  it('puts only a stretch of a long list in the page, always holding the current row', () => {
    const p = openPanel('two', 1000);
    const options = () => [...p.el.querySelectorAll<HTMLElement>('[role="option"]')];
    expect(options().length).toBe(200);
    expect(options()[0]!.getAttribute('aria-setsize')).toBe('1000');
    act(() => p.run('instructions.prevRow'));
    const current = p.el.querySelector<HTMLElement>('[role="option"][aria-selected="true"]')!;
    expect(current.textContent).toMatch(/^Row 1000/);
    expect(current.getAttribute('aria-posinset')).toBe('1000');
    expect(options().length).toBe(200);
  });

  it('writes the rows again once, 250 ms after the last of a burst of changes', () => {
    const p = openPanel();
    const before = text(p.el);
    act(() => {
      p.doc.execute(setCells([1], 2));
      vi.advanceTimersByTime(100);
      p.doc.execute(setCells([2], 2));
      vi.advanceTimersByTime(100);
      p.doc.execute(setCells([3], 2));
      vi.advanceTimersByTime(249);
    });
    expect(text(p.el)).toBe(before);
    act(() => vi.advanceTimersByTime(1));
    expect(text(p.el)).not.toBe(before);
    // One outcome worked out for the burst, then served from the memo.
    expect(instructionsOutcome(p.doc)).toBe(instructionsOutcome(p.doc));
    expect(p.el.querySelector('[role="status"]')!.textContent).toBe('Updated');
    act(() => vi.advanceTimersByTime(2000));
    expect(p.el.querySelector('[role="status"]')!.textContent).toBe('');
  });

  it('steps from no current row to the first or the last, then clamps', () => {
    expect([steppedIndex(3, -1, 1), steppedIndex(3, -1, -1), steppedIndex(3, 2, 1), steppedIndex(3, 0, -1), steppedIndex(0, -1, 1)]).toEqual([0, 2, 2, 0, -1]);
    const p = openPanel();
    p.run('instructions.nextRow');
    // Row 1 is the bottom chart row.
    expect(p.ctl.store.get().instructionsRow).toBe(2);
    expect(p.renderer.calls).toContain('line {"row":2}');
    p.ctl.store.set({ instructionsRow: null });
    p.run('instructions.prevRow');
    expect(p.ctl.store.get().instructionsRow).toBe(0);
  });

  it('shows the empty text for a chart of the background colour alone, and writes plain rows as one step', () => {
    const p = openPanel('background');
    expect(text(p.el)).toContain('Add some color to your chart and the rows will be written here.');
    act(() => button(p.el, 'Write plain rows').click());
    expect(p.labels()).toEqual(['Write plain rows']);
    act(() => vi.advanceTimersByTime(250));
    expect(text(p.el)).toContain('Row 1');
  });

  it('names the stitch by the terms: UK single crochet is double crochet', () => {
    const p = openPanel();
    expect(p.el.querySelector('.ql-instr__meta')!.textContent).toContain('single crochet (US)');
    act(() => {
      p.doc.execute(setInstructionSettings({ terms: 'UK' }));
      vi.advanceTimersByTime(250);
    });
    expect(p.el.querySelector('.ql-instr__meta')!.textContent).toContain('double crochet (UK)');
  });

  it('changes the language as one undoable step and writes the rows in it', () => {
    const p = openPanel();
    act(() => button(p.el, 'Change').click());
    const language = select(p.el, 'Language');
    expect([...language.options].map((o) => o.textContent)).toContain('Deutsch · Preview');
    choose(language, 'de');
    act(() => vi.advanceTimersByTime(250));
    expect(p.labels()).toEqual(['Changed instruction language']);
    expect(text(p.el)).toContain('Reihe 1');
    // English-only terms go; Spanish brings its conventions.
    expect(text(p.el)).not.toContain('Crochet terms');
    choose(select(p.el, 'Language'), 'es');
    choose(select(p.el, 'Conventions'), '419');
    expect(p.doc.pattern.extensions['quillora.instructions']).toEqual({ lang: 'es', region: '419' });
    choose(select(p.el, 'Conventions'), 'ES');
    expect(p.doc.pattern.extensions['quillora.instructions']).toEqual({ lang: 'es' });
  });

  it('refuses a row label without {n} and leaves the format as it was', () => {
    const p = openPanel();
    act(() => button(p.el, 'Change').click());
    act(() => button(p.el, 'Customize…').click());
    const input = [...p.el.querySelectorAll('label')].find((l) => l.textContent?.startsWith('Row label'))!.querySelector('input')!;
    typeInto(input, 'Row: ');
    act(() => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(p.el.querySelector('[role="alert"]')!.textContent).toBe('Include {n} where the row number goes.');
    expect(p.doc.pattern.instructions.format).toBeUndefined();
    typeInto(input, 'R{n}. ');
    act(() => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(p.doc.pattern.instructions.format).toMatchObject({ preset: 'custom', rowPrefix: 'R{n}. ' });
    expect(p.labels()).toEqual(['Change instruction format']);
  });

  it('copies the current row only while the row list has the focus', () => {
    const p = openPanel();
    const copyRow = instructionsCommands(p.ctl).find((c) => c.id === 'instructions.copyRow')!;
    p.run('instructions.nextRow');
    expect(copyRow.isEnabled!()).toBe(false);
    act(() => (p.el.querySelector('[role="listbox"]') as HTMLElement).focus());
    expect(copyRow.isEnabled!()).toBe(true);
  });
});
