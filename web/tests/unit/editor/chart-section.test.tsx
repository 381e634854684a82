// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { createPattern, setUnits as setUnitsEdit } from '../../../src/core';
import { AddRowsColumnsDialog } from '../../../src/editor/panels/AddRowsColumnsDialog';
import { InsertLinesDialog } from '../../../src/editor/panels/InsertLinesDialog';
import { anchorKey, chooseStyle, gaugeLine, readSize, squareSize, chartFinishedSize } from '../../../src/editor/panels/chart-section';
import { editorCommands } from '../../../src/editor/commands/editor-commands';
import { sidePanelView } from '../../../src/editor/layout';
import { requestAddRowsColumns, requestInsertLine } from '../../../src/editor/tools/chart-size';
import { chart, rig } from './harness';
import { typeInto } from '../helpers/dom-input';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe('display style and modes', () => {
  it.each([
    // Outside the finished look the three styles give blocks, symbols and blocks + symbols.
    { mode: 'blocks', before: null, style: 'symbols', want: { displayMode: 'symbols' } },
    { mode: 'symbols', before: null, style: 'colorSymbols', want: { displayMode: 'blocksSymbols' } },
    { mode: 'coloredSymbols', before: null, style: 'color', want: { displayMode: 'blocks' } },
    // The style already shown changes nothing (coloredSymbols shows as Symbols).
    { mode: 'coloredSymbols', before: null, style: 'symbols', want: null },
    { mode: 'virtual', before: 'blocks', style: 'color', want: null },
    // In the finished look, Color and Color + symbols stay finished and keep the remembered mode...
    { mode: 'virtual', before: 'symbols', style: 'colorSymbols', want: { displayMode: 'virtualSymbols' } },
    { mode: 'virtualSymbols', before: 'blocks', style: 'color', want: { displayMode: 'virtual' } },
    // ...while Symbols leaves it and forgets it.
    { mode: 'virtualSymbols', before: 'blocks', style: 'symbols', want: { displayMode: 'symbols', modeBeforeFinished: null } },
  ] as const)('$mode choosing $style', ({ mode, before, style, want }) => {
    expect(chooseStyle({ displayMode: mode, modeBeforeFinished: before }, style)).toEqual(want);
  });
});

describe('size form', () => {
  it.each([
    ['1', 1], ['2000', 2000], [' 40 ', 40], ['0', null], ['2001', null], ['12.5', null], ['-3', null], ['', null], ['1e3', null],
  ])('"%s" reads as %s', (text, value) => {
    expect(readSize(text, 2000).value).toBe(value);
  });

  it('arrow keys move the anchor and stop at the grid edges', () => {
    let a = { x: 0, y: 1 } as const as { x: -1 | 0 | 1; y: -1 | 0 | 1 };
    for (const key of ['ArrowLeft', 'ArrowLeft', 'ArrowUp']) a = anchorKey(a, key)!;
    expect(a).toEqual({ x: -1, y: 0 });
    expect(anchorKey({ x: 1, y: 1 }, 'ArrowDown')).toEqual({ x: 1, y: 1 });
    expect(anchorKey(a, 'End')).toEqual({ x: 1, y: 1 });
    expect(anchorKey(a, 'a')).toBeNull();
  });
});

describe('sizes shown', () => {
  it('finished size, one square and the gauge line in inches and, for metric charts, centimetres', () => {
    const pattern = chart({ cols: 40, rows: 30 });
    pattern.gauge = { stitchesPer4in: 16, rowsPer4in: 12, cellStitches: 2, cellRows: 1 };
    expect(chartFinishedSize(pattern)).toEqual({ width: 20, height: 10, unit: 'in' });
    expect(squareSize(pattern)).toEqual({ width: 0.5, height: 0.33, unit: 'in' });
    expect(gaugeLine(pattern)).toEqual({ sts: 16, rows: 12, per: 'in' });
    pattern.units = 'metric';
    expect(chartFinishedSize(pattern)).toEqual({ width: 51, height: 25, unit: 'cm' });
    expect(squareSize(pattern)).toEqual({ width: 1.27, height: 0.85, unit: 'cm' });
    expect(gaugeLine(pattern)).toEqual({ sts: 15.7, rows: 11.8, per: 'cm' });
  });

  it('cross stitch measures by the fabric count; no gauge, no size', () => {
    const cross = createPattern({ craft: 'crossStitch', cols: 28, rows: 14, palette: [], id: 'x', now: new Date(0) });
    cross.fabric = { count: 14, color: { r: 255, g: 255, b: 255 } };
    expect(chartFinishedSize(cross)).toEqual({ width: 2, height: 1, unit: 'in' });
    expect(squareSize(cross)).toEqual({ width: 0.07, height: 0.07, unit: 'in' });
    const plain = chart();
    delete plain.gauge;
    expect(chartFinishedSize(plain)).toBeNull();
    expect(squareSize(plain)).toBeNull();
  });
});

describe('chart section commands', () => {
  const commands = (r: ReturnType<typeof rig>) => editorCommands(r.ctl, { isCanvasFocused: () => false, panelForm: () => 'overlay' });
  const run = (r: ReturnType<typeof rig>, id: string, args?: Record<string, unknown>) => commands(r).find((c) => c.id === id)!.run(args);

  it('Change size opens the section on the size form and shows the panel; Change craft with a craft changes it as one step', () => {
    const r = rig();
    r.ctl.store.set({ historyOpen: true });
    run(r, 'chart.changeSize');
    const s = r.ctl.store.get();
    expect(s.chartFocus).toEqual({ tab: 'basics', sizeForm: true });
    expect(s.inspectorOpen).toBe(true);
    expect(sidePanelView(s, { craft: 'graphghan' })).toBe('chart');
    run(r, 'chart.craft', { craft: 'tapestry' });
    expect(r.doc.pattern.craft).toBe('tapestry');
    expect(r.labels()).toEqual(['Changed craft to Tapestry crochet']);
    run(r, 'chart.craft', { craft: '__proto__' });
    expect(r.doc.pattern.craft).toBe('tapestry');
  });

  it('a garment piece keeps its craft', () => {
    const pattern = chart();
    pattern.extensions['quillora.patternMaker'] = { version: 1 };
    const r = rig({ pattern });
    run(r, 'chart.craft', { craft: 'tapestry' });
    expect(r.doc.pattern.craft).toBe('graphghan');
    expect(r.labels()).toEqual([]);
  });
});

describe('size dialogs', () => {
  let root: Root | null = null;
  let host: HTMLElement;
  afterEach(() => {
    act(() => root?.unmount());
    root = null;
    host?.remove();
  });
  const mount = (node: React.ReactNode) => {
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
    act(() => root!.render(node));
  };
  const field = (name: RegExp) => [...host.querySelectorAll('label')].find((l) => name.test(l.textContent ?? ''))!.querySelector('input')!;
  const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent === text)!;
  const type = typeInto;
  const key = (target: Element, k: string) => act(() => { target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })); });

  it('add rows and columns: Add stays disabled at 0 on all sides, too much is named, and Enter adds with the new size shown', () => {
    const r = rig({ pattern: chart({ cols: 10, rows: 10 }) });
    r.doc.execute(setUnitsEdit('imperial'));
    requestAddRowsColumns(r.ctl);
    mount(<AddRowsColumnsDialog ctl={r.ctl} />);
    expect(button('Add').disabled).toBe(true);
    type(field(/^Left/), '1995');
    expect(host.textContent).toContain('The chart can be at most 2,000 × 2,000 blocks.');
    expect(button('Add').disabled).toBe(true);
    expect(r.ctl.store.get().marginPreview).toBeNull();
    type(field(/^Left/), '2');
    type(field(/^Top/), '1');
    expect(host.textContent).toContain('New size: 12 × 11 blocks');
    expect(r.ctl.store.get().marginPreview).toEqual({ top: 1, bottom: 0, left: 2, right: 0 });
    key(field(/^Top/), 'Enter');
    expect(r.doc.pattern.grid).toMatchObject({ cols: 12, rows: 11 });
    expect(r.labels().at(-1)).toBe('Added rows and columns');
    expect(r.ctl.store.get().addRowsColumnsOpen).toBe(false);
  });

  it('inserting 5000 rows into a 1990-row chart says only 10 fit and inserts 10; Escape cancels without a step', () => {
    const r = rig({ pattern: chart({ cols: 2, rows: 1990 }) });
    requestInsertLine(r.ctl, 'row', 5, 'above');
    mount(<InsertLinesDialog ctl={r.ctl} />);
    const count = host.querySelector('input')!;
    type(count, '5000');
    expect(host.textContent).toContain('Only 10 more rows will fit.');
    expect((host.querySelector('[aria-label="More rows"]') as HTMLButtonElement).disabled).toBe(true);
    key(count, 'Enter');
    expect(r.doc.pattern.grid.rows).toBe(2000);
    expect(r.labels()).toEqual(['Inserted 10 rows']);

    const again = rig({ pattern: chart({ cols: 2, rows: 3 }) });
    requestInsertLine(again.ctl, 'col', 0, 'left');
    act(() => root!.render(<InsertLinesDialog ctl={again.ctl} />));
    key(host.querySelector('input')!, 'Escape');
    expect(again.ctl.store.get().insertLineOpen).toBe(false);
    expect(again.labels()).toEqual([]);
  });
});
