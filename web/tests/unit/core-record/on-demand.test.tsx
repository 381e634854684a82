// @vitest-environment jsdom
// A view loaded on demand: nothing until its chunk is in; a failed chunk is logged, the
// dialog closes itself, and showing it again asks for the chunk again.
import { act, useLayoutEffect, type ComponentType } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { onDemand } from '../../../src/core-record/on-demand';
import type { Core } from '../../../src/core-record/core';
import { CoreProvider } from '../../../src/core-record/core-context';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Props {
  label: string;
  close: () => void;
}

function Shown({ label }: Props) {
  return <p role="dialog">{label}</p>;
}

const mounted: (() => void)[] = [];
afterEach(() => {
  for (const unmount of mounted.splice(0)) act(unmount);
  document.body.replaceChildren();
});

function show(View: ComponentType<Props>, warnings: unknown[][], closes: string[], label: string) {
  const element = document.createElement('div');
  document.body.append(element);
  const root = createRoot(element);
  const core = { log: { warn: (...line: unknown[]) => warnings.push(line) } } as unknown as Core;
  act(() => root.render(<CoreProvider core={core}><View label={label} close={() => closes.push(label)} /></CoreProvider>));
  mounted.push(() => root.unmount());
  return element;
}

const settle = () => act(async () => { for (let i = 0; i < 5; i++) await Promise.resolve(); });

describe('onDemand', () => {
  it('draws the view once its chunk is in, loading the chunk once for every later showing', async () => {
    let loads = 0;
    const View = onDemand<Props>('Shown', async () => ((loads += 1), Shown));
    const first = show(View, [], [], 'one');
    expect(first.textContent).toBe('');
    await settle();
    expect(first.textContent).toBe('one');
    const second = show(View, [], [], 'two');
    expect(second.textContent).toBe('two');
    expect(loads).toBe(1);
  });

  it('logs a failed chunk by its kind only, closes the dialog, and asks again the next time', async () => {
    let loads = 0;
    const View = onDemand<Props>('Shown', async () => {
      loads += 1;
      if (loads === 1) throw new TypeError('Importing a module script failed: app://main/assets/Shown-x.js');
      return Shown;
    });
    const warnings: unknown[][] = [];
    const closes: string[] = [];
    const first = show(View, warnings, closes, 'one');
    await settle();
    expect(first.textContent).toBe('');
    expect(closes).toEqual(['one']);
    expect(warnings).toEqual([['view.loadFailed', { view: 'Shown', name: 'TypeError' }]]);
    const again = show(View, warnings, closes, 'again');
    await settle();
    expect(again.textContent).toBe('again');
    expect(loads).toBe(2);
    expect(closes).toEqual(['one']);
  });

  it('draws a view whose chunk came in between its render and its effect', async () => {
    // Outside act, as the window runs: the passive effect comes a task after the commit.
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
    try {
      let arrive: (view: ComponentType<Props>) => void = () => undefined;
      const View = onDemand<Props>('Shown', () => new Promise<ComponentType<Props>>((resolve) => (arrive = resolve)));
      const core = { log: { warn: () => undefined } } as unknown as Core;
      const first = createRoot(document.body.appendChild(document.createElement('div')));
      first.render(<CoreProvider core={core}><View label="one" close={() => undefined} /></CoreProvider>);
      await new Promise((r) => setTimeout(r, 30));
      first.unmount();
      // Shown again; the chunk comes in while this showing is committed.
      function Arrives() {
        useLayoutEffect(() => arrive(Shown), []);
        return null;
      }
      const element = document.body.appendChild(document.createElement('div'));
      const second = createRoot(element);
      second.render(<CoreProvider core={core}><Arrives /><View label="two" close={() => undefined} /></CoreProvider>);
      mounted.push(() => second.unmount());
      await new Promise((r) => setTimeout(r, 100));
      expect(element.textContent).toBe('two');
    } finally {
      (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
    }
  });

  it("a view that cannot close (a tab's reader) says its chunk failed and tries again when asked", async () => {
    let loads = 0;
    const Reader = onDemand<{ label: string }>('Reader', async () => {
      loads += 1;
      if (loads === 1) throw new TypeError('Importing a module script failed');
      return ({ label }: { label: string }) => <p>{label}</p>;
    });
    const warnings: unknown[][] = [];
    const core = { log: { warn: (...line: unknown[]) => warnings.push(line) }, t: (key: string) => key } as unknown as Core;
    const element = document.body.appendChild(document.createElement('div'));
    const root = createRoot(element);
    act(() => root.render(<CoreProvider core={core}><Reader label="reader" /></CoreProvider>));
    mounted.push(() => root.unmount());
    await settle();
    expect(element.querySelector('[role="alert"]')?.textContent).toContain('app.view.loadFailed');
    expect(warnings).toEqual([['view.loadFailed', { view: 'Reader', name: 'TypeError' }]]);
    const retry = element.querySelector('button')!;
    expect(retry.textContent).toBe('app.view.retry');
    act(() => retry.click());
    await settle();
    expect(element.textContent).toBe('reader');
    expect(loads).toBe(2);
  });
});
