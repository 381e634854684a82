// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FontFilePanel, type FontFilePanelProps, type PanelFont } from '../../../src/fonts/FontFilePanel';
import { userRecord } from '../../fixtures/fonts/user-record';
import { createLookup } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
const t = createLookup(editorStrings);
const roots: Root[] = [];
afterEach(() => {
  act(() => roots.splice(0).forEach((r) => r.unmount()));
  document.body.innerHTML = '';
});

const record = userRecord;

function show(font: PanelFont, props: Partial<FontFilePanelProps> = {}) {
  const host = document.body.appendChild(document.createElement('div'));
  const root = createRoot(host);
  roots.push(root);
  const all: FontFilePanelProps = {
    font,
    t,
    alphabetAllowed: true,
    licenceText: async (l) => l.text ?? `Shipped ${l.id}`,
    onShareChange: vi.fn(),
    onRemove: vi.fn(),
    ...props,
  };
  act(() => root.render(<FontFilePanel {...all} />));
  return { host, ...all };
}

describe('the font file panel', () => {
  it('offers the sharing switch only to fonts that need the user’s say', () => {
    const optIn = show({ kind: 'library', record: record({}) });
    const toggle = optIn.host.querySelector<HTMLInputElement>('input[role="switch"]')!;
    expect(toggle.parentElement!.textContent).toBe('Include this font in charts I share');
    expect(document.getElementById(toggle.getAttribute('aria-describedby')!)!.textContent).toContain('Many paid fonts don’t.');
    act(() => toggle.click());
    expect(optIn.onShareChange).toHaveBeenCalledWith(true);

    const open = show({ kind: 'library', record: record({ licence: { id: 'OFL-1.1' } }) });
    expect(open.host.querySelector('[role="switch"]')).toBeNull();
    expect(open.host.textContent).toContain('A free, open-license font: charts you share include it, with its license.');
    const never = show({ kind: 'library', record: record({ embedding: 'print', licence: { id: 'OFL-1.1' } }) });
    expect(never.host.textContent).toContain('Its maker doesn’t allow it to be shared inside files');
  });

  it('tells what the font states, and shows and hides the full licence text', async () => {
    const { host, onRemove } = show(
      { kind: 'library', record: record({ licence: { copyright: '© Maker', description: 'Licensed under the SIL Open Font License', url: 'https://openfontlicense.org', id: 'OFL-1.1' } }) },
      { alphabetAllowed: false },
    );
    expect(host.textContent).toContain('File: Fixture.ttf');
    expect(host.textContent).toContain('© Maker');
    expect(host.textContent).toContain('Recognised as the SIL Open Font License 1.1.');
    expect(host.textContent).toContain('This font’s license doesn’t allow saving its letters as an alphabet.');
    const button = [...host.querySelectorAll('button')].find((b) => b.textContent === 'Show the full license')!;
    expect(button.getAttribute('aria-expanded')).toBe('false');
    await act(async () => button.click());
    expect(button.textContent).toBe('Hide the full license');
    expect(host.querySelector('pre')!.textContent).toBe('Shipped OFL-1.1');
    act(() => button.click());
    expect(host.querySelector('pre')).toBeNull();
    const remove = [...host.querySelectorAll('button')].find((b) => b.textContent === 'Remove from your fonts')!;
    act(() => remove.click());
    expect(onRemove).toHaveBeenCalled();
  });

  it('shows a chart’s copy with its own licence text and no remove button', async () => {
    const { host } = show({ kind: 'carried', listing: { id: 'user:' + '2'.repeat(32), family: 'Carried', licence: { id: 'UFL-1.0', text: 'Carried text' } } });
    expect(host.textContent).toContain('This copy came with the chart.');
    expect(host.textContent).toContain('This font doesn’t state a copyright or license.');
    expect(host.textContent).not.toContain('Remove from your fonts');
    await act(async () => host.querySelector('button')!.click());
    expect(host.querySelector('pre')!.textContent).toBe('Carried text');
  });
});
