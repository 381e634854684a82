// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createLookup, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';
import { buildYarnLibrary, type StashEntry } from '../../../src/yarn';
import { liveChecks, PictureMemory } from '../../../src/pattern-maker/checks';
import { ColorsStep } from '../../../src/pattern-maker/ColorsStep';
import { ownedShades } from '../../../src/pattern-maker/owned-shades';
import { createState } from '../../../src/pattern-maker/state';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
const t = createLookup([editorStrings, shellStrings]);
const library = buildYarnLibrary([
  { id: 'red-heart-super-saver', brand: 'Yarn A', line: 'Worsted', weight: 4, yards: 364, grams: 198, shades: [['Navy', '1', '#1C2A44', ''], ['Gold', '2', '#E0A040', '']] },
  { id: 'yarn-b-dk', brand: 'Yarn B', line: 'DK', weight: 3, yards: 250, grams: 100, shades: [['Moss', '40', '#5A6B3A', '']] },
]);
const OWNED: StashEntry[] = [
  { id: 'lib:yarn-b-dk:40', kind: 'library', lineId: 'yarn-b-dk', code: '40', count: 3 },
  { id: 'lib:red-heart-super-saver:2', kind: 'library', lineId: 'red-heart-super-saver', code: '2', count: 'bitLeft' },
  // Shades the library no longer knows, and the maker's own yarn, are not library shades to pick.
  { id: 'lib:gone:7', kind: 'library', lineId: 'gone', code: '7', count: 1 },
  { id: 'own:1', kind: 'own', name: 'Hand-dyed', rgb: { r: 1, g: 2, b: 3 }, count: 2 },
];

let root: Root | null = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  document.body.innerHTML = '';
});

describe('the picker\'s "Yarn I have"', () => {
  it('keeps owned library shades the library knows, filtered by name or number', () => {
    expect(ownedShades(OWNED, library).map((o) => [o.line.id, o.shade.name, o.count])).toEqual([['yarn-b-dk', 'Moss', 3], ['red-heart-super-saver', 'Gold', 'bitLeft']]);
    expect(ownedShades(OWNED, library, 'mo').map((o) => o.shade.name)).toEqual(['Moss']);
    expect(ownedShades(OWNED, library, '2').map((o) => o.shade.name)).toEqual(['Gold']);
  });

  it('switches the list to the owned shades with their counts, and picks one with its yarn record', () => {
    const state = { ...createState('beanie-hat'), step: 'colors' as const };
    const update = vi.fn();
    const host = document.body.appendChild(document.createElement('div'));
    root = createRoot(host);
    const render = (owned: readonly StashEntry[]) =>
      act(() => root!.render(<ColorsStep t={t} state={state} checks={liveChecks(state, new PictureMemory())} library={library} owned={owned} yarnSummary="" update={update} />));
    render([]);
    expect(host.textContent).not.toContain('Yarn I have');
    render(OWNED);
    const button = (text: string) => [...host.querySelectorAll('button')].find((b) => b.textContent?.startsWith(text))!;
    expect(button('All shades').getAttribute('aria-pressed')).toBe('true');
    act(() => button('Yarn I have (2)').click());
    const shades = () => [...host.querySelectorAll('ul[aria-label="Shades"] button')].map((b) => b.textContent);
    expect(shades()).toEqual(['Moss 40 3 skeins', 'Gold 2 a bit left']);
    act(() => button('Moss').click());
    expect(update.mock.calls.at(-1)![0].colors.body).toMatchObject({ name: 'Moss', hex: '#5A6B3A', yarn: { brand: 'Yarn B', lineId: 'yarn-b-dk', colorCode: '40' } });
    act(() => button('All shades').click());
    expect(shades()).toEqual(['Navy 1', 'Gold 2']);
  });
});
