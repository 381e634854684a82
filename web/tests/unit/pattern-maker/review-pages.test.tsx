// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { draftGarmentAsWorn } from '../../../src/garment';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { availableTemplate } from '../../../src/pattern-maker/cards';
import { liveChecks, PictureMemory } from '../../../src/pattern-maker/checks';
import { piecesPerPage, ReviewStep } from '../../../src/pattern-maker/ReviewStep';
import { createState } from '../../../src/pattern-maker/state';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
const t = createLookup([editorStrings, shellStrings]);

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = '';
});

function review(engineId: string) {
  const state = { ...createState(engineId), step: 'review' as const };
  const checks = liveChecks(state, new PictureMemory());
  const drafted = draftGarmentAsWorn(availableTemplate(engineId)!, checks.request, state.colors);
  const host = document.body.appendChild(document.createElement('div'));
  root = createRoot(host);
  act(() => root!.render(<ReviewStep t={t} state={state} drafted={drafted} go={() => undefined} />));
  const rows = () => [...host.querySelectorAll('.ql-pm-table tbody tr')].map((r) => r.querySelector('td')!.textContent);
  const button = (name: string) => [...host.querySelectorAll('button')].find((b) => b.textContent === name) as HTMLButtonElement | undefined;
  return { host, rows, button, count: drafted.patterns.pieces.length };
}

describe("the review step's pieces table", () => {
  it('pages the zip hoodie to the rows that fit, with previous and next', () => {
    const per = piecesPerPage(window.innerHeight);
    const { host, rows, button, count } = review('zip-hood-hoodie');
    expect(count).toBeGreaterThan(per);
    const first = rows();
    expect(first).toHaveLength(per);
    expect(host.textContent).toContain(`Pieces 1–${per} of ${count}`);
    expect(button('Previous pieces')!.disabled).toBe(true);
    act(() => button('Next pieces')!.click());
    expect(rows()[0]).not.toBe(first[0]);
    expect(host.textContent).toContain(`Pieces ${per + 1}–`);
    expect(button('Previous pieces')!.disabled).toBe(false);
  });

  it('shows every piece of other garments on one page, without a pager', () => {
    const { rows, button, count } = review('pullover-sweater-mens');
    expect(rows()).toHaveLength(count);
    expect(button('Next pieces')).toBeUndefined();
  });

  it('fits at least four rows in a short window', () => {
    expect([piecesPerPage(300), piecesPerPage(360 + 36 * 10)]).toEqual([4, 10]);
  });
});
