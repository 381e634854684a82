import { describe, expect, it } from 'vitest';
import { createPattern, replaceColor } from '../../../src/core';
import { closeColorCheck, colorCheckOf, dismissPair, openColorCheck, restorePair, toggleShowPair } from '../../../src/editor/color-check-state';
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
});
