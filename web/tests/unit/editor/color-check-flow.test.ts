import { describe, expect, it } from 'vitest';
import { createPattern, replaceColor } from '../../../src/core';
import {
  closeColorCheck, colorCheckOf, dismissPair, makeSymbolsDiffer, openColorCheck, printsWithSymbols, printWithSymbols, restorePair, toggleShowPair,
} from '../../../src/editor/color-check-state';
import { PRINT_SETTINGS_KEY, readPrintSettings } from '../../../src/print/print-settings';
import { CHART_SYMBOLS, symbolById } from '../../../src/render/symbols';
import { chartToolCommands } from '../../../src/editor/commands/chart-tool-commands';
import { startEnhance, tidyReviewOf } from '../../../src/editor/tools/tidy-review';
import { COLOR_CHECK_RECORD, lensColor, type Lens } from '../../../src/chart-tools';
import { rig } from './harness';

function redBesideGreen() {
  const pattern = createPattern({
    craft: 'graphghan', cols: 4, rows: 2, id: 'chart', now: new Date(0),
    palette: [[200, 60, 40], [110, 120, 40], [112, 120, 40]].map(([r, g, b], i) => ({ key: i + 1, name: ['Red', 'Green', 'Olive'][i]!, abbrev: 'ABC'[i]!, rgb: { r: r!, g: g!, b: b! }, symbolId: '', order: i })),
  });
  pattern.cells.set([1, 1, 1, 2, 1, 1, 1, 2]);
  return pattern;
}

describe('the colour check in the editor', () => {
  it('lists red beside green, and "It\'s fine" records the pair as one edit until a colour changes', () => {
    const r = rig({ pattern: redBesideGreen() });
    startEnhance(r.ctl);
    openColorCheck(r.ctl);
    expect(tidyReviewOf(r.ctl)).toBeNull();
    const state = colorCheckOf(r.ctl);
    expect(state.get().result?.pairs.map((p) => [p.a, p.b, p.change])).toEqual([[1, 2, 2]]);

    expect(dismissPair(r.ctl, 1, 2)).toBe(true);
    expect(r.labels().at(-1)).toBe("It's fine");
    expect(r.toasts.at(-1)?.message).toBe("Red and Green won't be flagged again.");
    expect(state.get().result?.pairs).toEqual([]);
    expect(state.get().result?.dismissedCount).toBe(1);

    r.ctl.perform(replaceColor(2, 3), 'Replace');
    expect(restorePair(r.ctl, 1, 2)).toBe(true);
    expect(r.doc.pattern.extensions[COLOR_CHECK_RECORD]).toBeUndefined();
  });

  it('refuses to dismiss keys that are not two palette colours, writing nothing', () => {
    const r = rig({ pattern: redBesideGreen() });
    openColorCheck(r.ctl);
    expect(() => dismissPair(r.ctl, 1, 9)).toThrow(/1 and 9/);
    expect(r.doc.pattern.extensions[COLOR_CHECK_RECORD]).toBeUndefined();
  });

  it('"See colors as" sets the screen lens, checks it, and keeps it after the panel closes; "Show me" picks the pair\'s worst eyes', () => {
    const r = rig({ pattern: redBesideGreen() });
    const handed: (((c: { r: number; g: number; b: number }) => unknown) | null)[] = [];
    r.renderer.setColorLens = (fn) => { handed.push(fn); };
    const commands = chartToolCommands(r.ctl);
    const lensCommand = (lens: Lens) => commands.find((c) => c.id === `view.seeColorsAs.${lens}`)!;
    const checked = () => (['normal', 'protan', 'deutan', 'tritan', 'gray'] as const).filter((l) => lensCommand(l).isChecked?.());

    expect(checked()).toEqual(['normal']);
    lensCommand('tritan').run();
    expect(checked()).toEqual(['tritan']);
    expect(handed.at(-1)).toBe(lensColor('tritan'));

    openColorCheck(r.ctl);
    const pair = colorCheckOf(r.ctl).get().result!.pairs[0]!;
    const worst = pair.kinds.filter((k) => k !== 'gray').sort((x, y) => pair.simulated[x]! - pair.simulated[y]!)[0];
    expect(worst).toBeDefined();
    toggleShowPair(r.ctl, pair);
    expect(checked()).toEqual([worst]);
    closeColorCheck(r.ctl);
    expect(colorCheckOf(r.ctl).get().showing).toBeNull();
    expect(checked()).toEqual([worst]);

    lensCommand('normal').run();
    expect(handed.at(-1)).toBeNull();
    // A renderer attached later (the editor shown again) gets the lens in use.
    lensCommand('gray').run();
    handed.length = 0;
    r.ctl.attachRenderer(r.renderer);
    expect(handed).toContain(lensColor('gray'));
  });

  it('"Print with symbols" turns the printed style to blocks with symbols as one edit, keeping an early record\'s layout', () => {
    const r = rig({ pattern: redBesideGreen() });
    expect(printsWithSymbols(r.doc.pattern)).toBe(false);
    expect(printWithSymbols(r.ctl)).toBe(true);
    expect(r.labels().at(-1)).toBe('Print with symbols');
    expect(r.toasts.at(-1)?.message).toBe('Your chart will print with symbols.');
    expect(readPrintSettings(r.doc.pattern, 'en-US')).toMatchObject({ mode: 'blocksSymbols', fillChartPages: true });
    expect(printsWithSymbols(r.doc.pattern)).toBe(true);
    expect(printWithSymbols(r.ctl)).toBe(false);
    r.doc.undo();
    expect(r.doc.pattern.extensions[PRINT_SETTINGS_KEY]).toBeUndefined();

    // A record from the first print layout (no page-fill choice) reads its symbols back as the craft's
    // colour blocks; it keeps its pages unfilled and its other fields, and now keeps the symbols.
    const early = redBesideGreen();
    early.extensions[PRINT_SETTINGS_KEY] = { version: 1, mode: 'blocksSymbols', paper: 'a4' };
    const e = rig({ pattern: early });
    expect(printsWithSymbols(e.doc.pattern)).toBe(false);
    printWithSymbols(e.ctl);
    expect(readPrintSettings(e.doc.pattern, 'en-US')).toMatchObject({ mode: 'blocksSymbols', fillChartPages: false, paper: 'a4' });
  });

  it('"Make their symbols more different" gives the pair new symbols in one edit, or says none are left', () => {
    const pattern = redBesideGreen();
    pattern.palette.forEach((e, i) => { e.symbolId = CHART_SYMBOLS[i]!.id; });
    const r = rig({ pattern });
    expect(makeSymbolsDiffer(r.ctl, 1, 2)).toBe(true);
    expect(r.labels()).toEqual(['Changed symbols']);
    const [red, green, olive] = r.doc.pattern.palette.map((e) => e.symbolId);
    expect(olive).toBe(CHART_SYMBOLS[2]!.id);
    // Red (L 47) is a shade darker than green (L 48).
    expect(symbolById(red!)!.density).toBeGreaterThan(symbolById(green!)!.density);
    r.doc.undo();
    expect(r.doc.pattern.palette.map((e) => e.symbolId)).toEqual(CHART_SYMBOLS.slice(0, 3).map((s) => s.id));

    const crowded = redBesideGreen();
    crowded.palette.push(...CHART_SYMBOLS.map((s, i) => ({ key: 10 + i, name: `C${i}`, abbrev: `c${i}`, rgb: { r: 0, g: 0, b: 0 }, symbolId: s.id, order: 3 + i })));
    const c = rig({ pattern: crowded });
    expect(makeSymbolsDiffer(c.ctl, 1, 2)).toBe(false);
    expect(c.toasts.at(-1)?.message).toBe('There are no free symbols left that look different enough.');
    expect(c.labels()).toEqual([]);
  });
});
