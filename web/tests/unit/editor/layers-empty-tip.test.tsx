// @vitest-environment jsdom
// The layers list marks a drawing layer with nothing on it; the mark follows
// edits, their undo and redo, and squares written where the last one was found.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it } from 'vitest';
import { addLayer, layerStackOf, setCells } from '../../../src/core';
import { LayersPanel } from '../../../src/editor/panels/LayersPanel';
import { chart, rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement | null = null;
afterEach(() => {
  container?.remove();
  container = null;
});

it('the empty-layer tip follows what each layer holds after every edit', () => {
  const r = rig({ pattern: chart({ cols: 12, rows: 9 }) });
  const doc = r.ctl.doc;
  doc.execute(setCells([5], 1));
  doc.execute(addLayer());
  container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  act(() => root.render(<LayersPanel ctl={r.ctl} run={() => undefined} enabled={() => true} full />));
  const emptyNames = () => {
    const stack = layerStackOf(doc.pattern)!.layers.filter((l) => l.kind === 'stitch');
    const rows = [...container!.querySelectorAll('li.ql-layer')];
    return stack.filter((l) => rows.find((li) => li.getAttribute('aria-label')!.startsWith(l.name))?.getAttribute('title') === r.ctl.t('layers.empty')).map((l) => l.name);
  };
  const [, top] = layerStackOf(doc.pattern)!.layers.filter((l) => l.kind === 'stitch').map((l) => l.name);
  const steps: [string, () => void, string[]][] = [
    ['a new layer', () => {}, [top!]],
    ['the last square on the new layer', () => doc.execute(setCells([107], 2)), []],
    ['undone', () => doc.undo(), [top!]],
    ['redone', () => doc.redo(), []],
    ['its square erased', () => doc.execute(setCells([107], 0)), [top!]],
    ['the square found before erased, another kept', () => { doc.execute(setCells([3, 60], 2)); doc.execute(setCells([3], 0)); }, []],
    ['a redraw with no edit', () => r.ctl.store.set({ layerRenaming: null }), []],
  ];
  for (const [what, edit, want] of steps) {
    act(() => edit());
    expect(emptyNames(), what).toEqual(want);
  }
  act(() => root.unmount());
});
