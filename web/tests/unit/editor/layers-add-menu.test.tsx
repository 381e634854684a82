// @vitest-environment jsdom
// The layers section's "Add a layer" menu: the entries a person can choose.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import type { MenuSourceEntry } from '../../../src/menus';
import { LayersPanel } from '../../../src/editor/panels/LayersPanel';
import { chart, rig } from './harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement | null = null;
afterEach(() => {
  container?.remove();
  container = null;
});

function addMenuLabels(craft: 'crossStitch' | 'graphghan', uiMode: 'simple' | 'advanced'): string[] {
  let shown: MenuSourceEntry[] = [];
  const r = rig({
    pattern: chart({ craft }),
    props: { uiMode, showContextMenu: (menu: { entries: MenuSourceEntry[] }) => void (shown = menu.entries) } as never,
  });
  container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  act(() => root.render(<LayersPanel ctl={r.ctl} run={() => undefined} enabled={() => true} full />));
  act(() => container!.querySelector<HTMLButtonElement>('button[aria-label="Add a layer"]')!.click());
  act(() => root.unmount());
  return shown.map((e) => (e.kind === 'command' ? r.ctl.t(e.labelKey ?? e.id) : ''));
}

describe('Add a layer', () => {
  it.each([
    ['crossStitch', 'advanced', ['Layer to draw on', 'Text', 'Tracing photo…', 'Backstitch layer', 'Fractional stitches layer']],
    ['crossStitch', 'simple', ['Layer to draw on', 'Text', 'Tracing photo…']],
    ['graphghan', 'advanced', ['Layer to draw on', 'Text', 'Tracing photo…']],
  ] as const)('a %s chart in %s mode offers %j', (craft, mode, labels) => {
    expect(addMenuLabels(craft, mode)).toEqual(labels);
  });
});
