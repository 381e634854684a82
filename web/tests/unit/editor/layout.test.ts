import { describe, expect, it } from 'vitest';
import { ChartDocument, relabelEdit, setCells } from '../../../src/core';
import { bigActions, defaultUiState, editorLayout, openNotesPatch, sidePanelShown, historyRows, railEntries, railFocusStep, sheetGesture, sidePanelView } from '../../../src/editor';
import { chart } from './harness';

describe('editor layout', () => {
  it('picks size, shortness and panel form from the scaled size', () => {
    const cases: [number, number, number | undefined, boolean, string][] = [
      [1280, 800, undefined, true, 'regular docked'],
      [1280, 800, 1, false, 'regular overlay'],
      [900, 900, 1.5, true, 'medium overlay'],
      [900, 700, 1.5, true, 'medium overlay short'],
      [900, 700, 1, true, 'medium docked'],
      [1000, 480, 1, true, 'medium docked short'],
      [599, 800, 1, true, 'compact sheet'],
      [Number.NaN, Number.NaN, Number.NaN, true, 'regular docked'],
      [2000, 1600, 0, true, 'regular docked'],
    ];
    for (const [w, h, scale, pinned, expected] of cases) {
      const l = editorLayout(w, h, scale, pinned);
      expect([l.size, l.form, ...(l.short ? ['short'] : [])].join(' '), `${w}×${h} @${scale}`).toBe(expected);
    }
  });

  it('shows the first view that applies; notes wins over a colour, history over the default', () => {
    const s = defaultUiState();
    const facts = { craft: 'graphghan' as const };
    expect(sidePanelView(s, facts)).toBe('default');
    expect(sidePanelView({ ...s, historyOpen: true }, facts)).toBe('history');
    expect(sidePanelView({ ...s, historyOpen: true, colorOpenKey: 2 }, facts)).toBe('color');
    expect(sidePanelView({ ...s, notesOpen: true, colorOpenKey: 2 }, facts)).toBe('notes');
    expect(sidePanelView({ ...s, instructionsOpen: true }, { craft: 'crossStitch' })).toBe('default');
  });

  it('drags the sheet: up to large, down from large to medium, down from medium closes every view; short drags do nothing', () => {
    const open = { ...defaultUiState(), inspectorOpen: true, historyOpen: true, colorOpenKey: 3 };
    expect(sheetGesture({ ...open, sheetDetent: 'medium' }, -30, false)).toEqual({ sheetDetent: 'large' });
    expect(sheetGesture({ ...open, sheetDetent: 'large' }, 30, false)).toEqual({ sheetDetent: 'medium' });
    expect(sheetGesture({ ...open, sheetDetent: 'medium' }, 24, false)).toEqual({});
    expect(sheetGesture({ ...open, sheetDetent: 'medium' }, Number.NaN, false)).toEqual({});
    expect(sheetGesture({ ...open, sheetDetent: 'medium' }, 0, true)).toEqual({ sheetDetent: 'large' });
    expect(sheetGesture({ ...open, sheetDetent: 'medium' }, 25, false)).toMatchObject({ inspectorOpen: false, historyOpen: false, colorOpenKey: null });
  });
});

describe('tool rail', () => {
  const ids = (advanced: boolean, craft: Parameters<typeof railEntries>[0]['craft'], gradients = false) =>
    railEntries({ advanced, craft, gradients }).map((e) => e.command.replace(/^(tool|edit)\./, '') + (e.more ? '*' : ''));

  it('holds the tools in order for the mode and the craft', () => {
    expect(ids(false, 'graphghan')).toEqual(['draw', 'fill', 'erase', 'noStitch', 'select', 'text', 'pick', 'clipArt', 'undo', 'redo']);
    expect(ids(true, 'crossStitch', true)).toEqual([
      'draw', 'fill', 'erase', 'select', 'shapes*', 'gradient*', 'fractional*', 'backstitch*', 'text*', 'border*', 'pick', 'clipArt', 'undo', 'redo',
    ]);
    expect(ids(true, 'graphghan')).toEqual(['draw', 'fill', 'erase', 'noStitch', 'select', 'shapes*', 'text*', 'border*', 'pick', 'clipArt', 'undo', 'redo']);
  });

  it('moves the focus along the rail, wrapping, with Home and End at the ends', () => {
    const cases: [string, number, boolean, number | null][] = [
      ['ArrowDown', 0, true, 1], ['ArrowDown', 4, true, 0], ['ArrowUp', 0, true, 4], ['ArrowRight', 2, true, null],
      ['ArrowRight', 4, false, 0], ['ArrowLeft', 1, false, 0], ['Home', 3, true, 0], ['End', 0, false, 4],
    ];
    for (const [key, at, vertical, next] of cases) expect(railFocusStep(key, at, 5, vertical), `${key} from ${at}`).toBe(next);
    expect(railFocusStep('Home', 0, 0, true)).toBeNull();
  });
});

describe('history list', () => {
  it('lists newest first with the current step ticked, the undone one marked and the opened chart last', () => {
    const doc = new ChartDocument(chart());
    for (const [i, label] of ['First', 'Second', 'Third'].entries()) {
      doc.execute(relabelEdit(setCells([i], 1), label));
    }
    doc.undo();
    expect(historyRows(doc.history)).toEqual([
      { position: 3, label: 'Third', current: false, undone: true },
      { position: 2, label: 'Second', current: true, undone: false },
      { position: 1, label: 'First', current: false, undone: false },
      { position: 0, label: null, current: false, undone: false },
    ]);
  });
});

describe('big actions and the notes button', () => {
  it('offers Instructions only to crafts with written instructions and nothing above shading', () => {
    expect(bigActions('default', 'graphghan')).toEqual(['instructions', 'progress', 'print']);
    expect(bigActions('history', 'crossStitch')).toEqual(['progress', 'print']);
    expect(bigActions('shading', 'graphghan')).toEqual([]);
  });

  it('opening notes closes every other view and shows a hidden docked panel', () => {
    const s = { ...defaultUiState(), historyOpen: true, colorOpenKey: 2, inspectorHidden: true };
    const docked = { ...s, ...openNotesPatch('docked') };
    expect(sidePanelView(docked, { craft: 'graphghan' })).toBe('notes');
    expect([docked.historyOpen, docked.colorOpenKey, sidePanelShown('docked', docked)]).toEqual([false, null, true]);
    expect(sidePanelShown('overlay', { ...s, ...openNotesPatch('overlay') })).toBe(true);
  });
});
