// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { buildYarnLibrary } from '../../../src/yarn';
import { liveChecks, PictureMemory } from '../../../src/pattern-maker/checks';
import { ColorsStep } from '../../../src/pattern-maker/ColorsStep';
import { MeasureStep } from '../../../src/pattern-maker/MeasureStep';
import { buildRequest } from '../../../src/pattern-maker/request';
import { createState, setUnit, type PatternMakerState } from '../../../src/pattern-maker/state';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
const t = createLookup([editorStrings, shellStrings]);
const library = buildYarnLibrary([]);

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = '';
});

function mountHost() {
  const host = document.body.appendChild(document.createElement('div'));
  root = createRoot(host);
  return host;
}

/** Types into a React-controlled input as a person would. */
function type(input: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
  act(() => input.dispatchEvent(new Event('input', { bubbles: true })));
}

describe("the children's jacket closures", () => {
  it('are typed on the colour step, blank for the size’s draft, and reach the request in inches', () => {
    let state: PatternMakerState = setUnit({ ...createState('varsity-jacket-kids'), step: 'colors' }, 'cm');
    const update = vi.fn((next: PatternMakerState) => {
      state = next;
    });
    const host = mountHost();
    const render = () => act(() => root!.render(<ColorsStep t={t} state={state} checks={liveChecks(state, new PictureMemory())} library={library} yarnSummary="" update={update} />));
    render();
    const field = (label: string) => [...host.querySelectorAll('label')].find((l) => l.textContent?.startsWith(label))!.querySelector('input')!;
    expect(field('Number of child closures').placeholder).toBe('Use the size’s draft');
    expect(host.textContent).toContain('Leave blank for the size’s draft.');
    expect(buildRequest(state).childClosure).toBeUndefined();
    type(field('Number of child closures'), '4');
    render();
    type(field('Snap diameter (cm)'), '1.27');
    render();
    expect(buildRequest(state).childClosure).toEqual({ count: 4, snapDiameter: 0.5 });
  });

  it('are not offered for adults’ jackets', () => {
    const state: PatternMakerState = { ...createState('varsity-jacket-mens'), step: 'colors' };
    const host = mountHost();
    act(() => root!.render(<ColorsStep t={t} state={state} checks={liveChecks(state, new PictureMemory())} library={library} yarnSummary="" update={() => undefined} />));
    expect(host.textContent).not.toContain('Number of child closures');
  });
});

describe("the zip hoodie's colour step", () => {
  it('switches the preview between hood down and hood up with its mask', () => {
    let state: PatternMakerState = { ...createState('zip-hood-hoodie'), step: 'colors' };
    const host = mountHost();
    const update = (next: PatternMakerState) => {
      state = next;
    };
    const render = () => act(() => root!.render(<ColorsStep t={t} state={state} checks={liveChecks(state, new PictureMemory())} library={library} yarnSummary="" update={update} />));
    render();
    const toggle = () => [...host.querySelectorAll<HTMLInputElement>('input[role="switch"]')].find((i) => i.closest('label')!.textContent === 'Hood and mask preview')!;
    expect(toggle().checked).toBe(false);
    act(() => toggle().click());
    render();
    expect(toggle().checked).toBe(true);
    expect(buildRequest(state).hoodUp).toBe(true);
  });
});

describe('the cardigan card', () => {
  it("announces the women's hooded cardigan as a disabled style, coming soon", () => {
    const state = createState('cardigan-mens');
    const host = mountHost();
    act(() => root!.render(<MeasureStep t={t} state={state} checks={liveChecks(state, new PictureMemory())} update={() => undefined} change={() => undefined} />));
    const soon = [...host.querySelectorAll('input[name="pm-style"]')].map((r) => [(r as HTMLInputElement).disabled, r.closest('label')!.textContent]);
    expect(soon.at(-1)).toEqual([true, "Women's · With hood Coming soon"]);
  });
});
