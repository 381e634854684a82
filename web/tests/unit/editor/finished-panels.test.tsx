// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FINISHED_LOOK_KEY, readFinishedLook } from '../../../src/editor/finished-look';
import { FinishedLookPanel, finishedMeta } from '../../../src/editor/panels/FinishedLookPanel';
import { finishedPanelShown } from '../../../src/editor/panels/SidePanel';
import { WorkIt } from '../../../src/editor/panels/WorkIt';
import { chart, rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = '';
});

function mount(node: React.ReactNode): HTMLElement {
  const host = document.createElement('div');
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root!.render(node));
  return host;
}

const key = (el: Element, k: string) => act(() => { el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true })); });
const click = (el: Element) => act(() => { (el as HTMLElement).click(); });

describe('Work it', () => {
  it('asks a graphghan chart without a direction; arrows move between the tiles and pressing one chooses', () => {
    const r = rig({ pattern: chart({ craft: 'graphghan' }) });
    const host = mount(<WorkIt ctl={r.ctl} />);
    expect(host.textContent).toContain('How will you work this?');
    const tiles = () => [...host.querySelectorAll('[role="radio"]')] as HTMLButtonElement[];
    expect(tiles().map((b) => b.textContent)).toEqual(['Bottom up', 'Top down', 'Side to side']);
    tiles()[0].focus();
    key(tiles()[0], 'ArrowRight');
    key(document.activeElement!, 'ArrowRight');
    expect(document.activeElement?.textContent).toBe('Side to side');
    click(document.activeElement!);
    expect(host.textContent).toContain('Show the stitches turned, the way they’ll really sit?');
    expect(tiles()[0].textContent).toContain('Recommended');
    expect(tiles()[0].querySelectorAll('rect')).toHaveLength(8);
    expect(tiles()[1].querySelectorAll('rect')).toHaveLength(9);
    click(tiles()[0]);
    expect(r.doc.pattern.instructions).toMatchObject({ workDirection: 'sideToSide', stitchesTurned: true });
    expect(r.labels()).toEqual(['Chose how to work the chart']);
    expect(host.querySelector('[data-panel="work-it"]')).toBeNull();
  });

  it('writes rows bottom up or top down, and does not ask other crafts or charts with a direction', () => {
    const r = rig({ pattern: chart({ craft: 'tapestry' }) });
    const host = mount(<WorkIt ctl={r.ctl} />);
    click(host.querySelectorAll('[role="radio"]')[1]);
    expect(r.doc.pattern.instructions).toMatchObject({ workDirection: 'rows', rowNumbering: 'topDown' });
    act(() => root!.unmount());
    const other = rig({ pattern: chart({ craft: 'c2c' }) });
    expect(mount(<WorkIt ctl={other.ctl} />).textContent).toBe('');
  });
});

describe('the finished look panel', () => {
  it('sets edges, border colour, rounds and fabric from the keyboard, one undo step each', () => {
    const r = rig({ pattern: chart({ craft: 'graphghan', keys: [1, 2, 3] }), props: { finishedRedesign: true } });
    const run = vi.fn();
    const host = mount(<FinishedLookPanel ctl={r.ctl} run={run} />);
    expect(host.textContent).toContain('Your chart as the finished piece, in single crochet.');
    const edges = host.querySelector('[role="radiogroup"][aria-label="Edges"]')!;
    expect([...edges.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['Plain', 'Border', 'Fringe']);
    key(edges, 'ArrowRight');
    expect(readFinishedLook(r.doc.pattern).edge).toBe('border');
    const colour = host.querySelector('select') as HTMLSelectElement;
    expect(colour.value).toBe('1'); // the darkest of the three reds
    const rounds = host.querySelector('[role="radiogroup"][aria-label="Rounds"]')!;
    key(rounds, 'ArrowRight');
    expect(readFinishedLook(r.doc.pattern).rounds).toBe(3);
    const fabric = host.querySelector('[role="switch"]') as HTMLInputElement;
    click(fabric);
    expect(r.doc.pattern.extensions[FINISHED_LOOK_KEY]).toMatchObject({ edge: 'border', rounds: 3, fabric: false });
    expect(r.labels()).toEqual(['Finished look edges', 'Finished look edges', 'Lay it like fabric']);
    click([...host.querySelectorAll('button')].find((b) => b.textContent === 'Save picture…')!);
    expect(run).toHaveBeenCalledWith('file.savePicture');
  });

  it('offers a fringe colour that matches each row, and no edge choice where only plain is allowed', () => {
    const r = rig({ pattern: chart({ craft: 'graphghan' }), props: { finishedRedesign: true } });
    r.doc.pattern.extensions[FINISHED_LOOK_KEY] = { edge: 'fringe' };
    const host = mount(<FinishedLookPanel ctl={r.ctl} run={() => {}} />);
    expect((host.querySelector('select') as HTMLSelectElement).selectedOptions[0].textContent).toBe('Matches each row');
    act(() => root!.unmount());
    const beads = rig({ pattern: chart({ craft: 'beadLoom' }) });
    const b = mount(<FinishedLookPanel ctl={beads.ctl} run={() => {}} />);
    expect(b.querySelector('[aria-label="Edges"]')).toBeNull();
    expect(b.textContent).toContain('Your chart as the finished piece.');
  });

  it('shows only in a finished mode with the redesign on, and names the stitch in the chart’s terms', () => {
    expect(finishedPanelShown({ displayMode: 'virtual', draftOpen: false }, true)).toBe(true);
    expect(finishedPanelShown({ displayMode: 'virtualSymbols', draftOpen: true }, true)).toBe(false);
    expect(finishedPanelShown({ displayMode: 'blocks', draftOpen: false }, true)).toBe(false);
    expect(finishedPanelShown({ displayMode: 'virtual', draftOpen: false }, false)).toBe(false);
    const t = (k: string, v?: Record<string, string>) => (v ? `${k}:${v.stitch}` : k);
    expect(finishedMeta(t, 'tapestry', 'hdc', 'UK')).toBe('finished.metaStitch:finished.stitch.UK.hdc');
    expect(finishedMeta(t, 'c2c', 'hdc', 'US')).toBe('finished.meta');
  });
});
