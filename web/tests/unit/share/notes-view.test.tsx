// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { ProgressRecord } from '../../../src/progress';
import { createEditorShareRecord, createShareClient, NO_SHARE, notePlace, openNotesByRow, ShareStore, type ShareConfig } from '../../../src/share';
import { TesterNotesPill, TesterNotesView } from '../../../src/share-ui';
import { createLookup, shellStrings } from '../../../src/strings';
import { created, note, pattern, progressAnswer, startLoopback, type Loopback } from './helpers/loopback';
import { typeInto } from '../helpers/dom-input';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let server: Loopback;
beforeAll(async () => {
  server = await startLoopback();
});
afterAll(() => server.close());
const cleanups: (() => void)[] = [];
afterEach(() => cleanups.splice(0).forEach((f) => f()));

const t = createLookup(shellStrings);
const CONFIG: ShareConfig = { enabled: true, testerLinks: true, phoneFollow: true, maxLinksPerPattern: 30, testerLinkDays: { default: 60, max: 180 }, syncSeconds: 30 };
const settle = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 5));
  });

async function withNotes(notes: Record<string, unknown>[], clientId: string | null = 'chart_1') {
  const p = pattern();
  server.script.set('POST /api/v1/share/patterns', { body: { pattern: p, changedRows: [] } });
  server.script.set(`POST /api/v1/share/patterns/${p.id}/links`, { body: created() });
  server.script.set(`GET /api/v1/share/patterns/${p.id}/notes`, { body: { notes, serverTime: 'S' } });
  const store = new ShareStore({ client: createShareClient(server.api, () => 'c'), storage: null, config: () => CONFIG, progress: { get: () => null, put: () => true } });
  await store.startTest('chart_1', { title: 'Tulips', rows: [], grid: { rows: 40 } } as never, ['Ann'], 5);
  await store.refreshNotes('chart_1');
  let progress: ProgressRecord | null = { unit: 'rows', total: 10, current: 1, done: [0], updatedAt: 5 };
  const puts: ProgressRecord[] = [];
  const record = createEditorShareRecord({
    store,
    clientId: () => clientId,
    progress: () => progress,
    subscribeProgress: () => () => undefined,
    putProgress: (r) => {
      puts.push(r);
      progress = r;
    },
    sendUpdate: async () => true,
    runCommand: () => undefined,
    now: () => 99,
  });
  return { store, record, puts, p };
}

function render(node: React.ReactNode) {
  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  act(() => root.render(node));
  cleanups.push(() => {
    act(() => root.unmount());
    container.remove();
  });
  return container;
}
const button = (c: HTMLElement, text: string) => [...c.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement;

describe('where a note is pinned', () => {
  it.each([
    [{ cell: [5, 2], rowN: null, rowIndex: null }, 40, 'Stitch 3, chart row 35'],
    [{ cell: [5, 2], rowN: 12, rowIndex: 11 }, 40, 'Row 12, stitch 3'],
    [{ cell: null, rowN: 7, rowIndex: 6 }, 40, 'Row 7'],
    [{ cell: null, rowN: null, rowIndex: 6 }, 40, 'Row 7'],
  ] as const)('%j of a %i-row chart reads %s', (n, rows, text) => {
    const place = notePlace(n as never, rows);
    expect(t(place.key, place.vars)).toBe(text);
  });
});

describe("the editor's share record", () => {
  it('keeps one snapshot until something it shows changes, and counts badges of open notes', async () => {
    const { record, store } = await withNotes([note({ rowIndex: 2 }), note({ rowIndex: 2 }), note({ rowIndex: 4, status: 'resolved' })]);
    const first = record.getSnapshot();
    expect(record.getSnapshot()).toBe(first);
    expect(first.test?.newCount).toBe(2);
    expect(first.test?.notes.every((n) => n.who === 'Ann' && n.isNew)).toBe(true);
    expect(openNotesByRow(first.test!.notes)).toEqual(new Map([[2, 2]]));
    store.markSeen('chart_1');
    expect(record.getSnapshot()).not.toBe(first);
    expect(record.getSnapshot().test?.newCount).toBe(0);
  });

  it('shows nothing for a chart whose id cannot be shared', async () => {
    const { record } = await withNotes([note()], null);
    expect(record.getSnapshot()).toBe(NO_SHARE);
  });

  it('moves the current row only while followed, and only when it differs', async () => {
    const { record, puts, store } = await withNotes([]);
    record.setCurrentRow(3);
    expect(puts).toEqual([]);
    const f = pattern({ purpose: 'follow' });
    server.script.set('POST /api/v1/share/patterns', { body: { pattern: f, changedRows: [] } });
    server.script.set(`POST /api/v1/share/patterns/${f.id}/links`, { body: created({ purpose: 'follow', label: null }) });
    server.script.set(`GET /api/v1/share/patterns/${f.id}/progress`, { body: progressAnswer() });
    await store.startFollow('chart_1', { rows: [], grid: { rows: 10 }, unit: 'rows' } as never, { kind: 'chart', key: 'k', name: 'n' });
    expect(record.getSnapshot().follow).toMatchObject({ current: 1 });
    record.setCurrentRow(3);
    record.setCurrentRow(3);
    record.setCurrentRow(10);
    expect(puts.map((r) => [r.current, r.updatedAt])).toEqual([[3, 99]]);
  });
});

describe('the tester-notes view', () => {
  it('shows a note written as markup as plain text, marks new notes seen and reads its pill', async () => {
    const { record } = await withNotes([note({ body: '<img src=x onerror="alert(1)"><b>bold</b>' })]);
    const pill = render(<TesterNotesPill record={record} t={t} onOpen={() => undefined} />);
    expect(pill.textContent).toBe('Tester notes · 1 new');
    const c = render(<TesterNotesView record={record} t={t} gridRows={40} gridCols={40} rowCount={40} showCell={() => undefined} showRow={() => undefined} />);
    expect(c.querySelector('img')).toBeNull();
    expect(c.querySelector('.ql-share-note__body')?.textContent).toBe('<img src=x onerror="alert(1)"><b>bold</b>');
    await settle();
    expect(pill.textContent).toBe('Tester notes');
  });

  it('lists open notes newest first, and resolved ones under the other switch', async () => {
    const { record } = await withNotes([
      note({ body: 'older', createdAt: '2026-12-01T00:00:00Z' }),
      note({ body: 'newer', createdAt: '2026-12-02T00:00:00Z' }),
    ]);
    const c = render(<TesterNotesView record={record} t={t} gridRows={40} gridCols={40} rowCount={40} showCell={() => undefined} showRow={() => undefined} />);
    expect([...c.querySelectorAll('.ql-share-note__body')].map((b) => b.textContent)).toEqual(['newer', 'older']);
    act(() => button(c, 'Resolved').click());
    expect(c.textContent).toContain('Nothing resolved yet.');
  });

  it('replies with the trimmed text and closes the form', async () => {
    const { record, p } = await withNotes([note({ id: '00000000-0000-4000-8000-00000000abcd' })]);
    void p;
    const id = '00000000-0000-4000-8000-00000000abcd';
    server.script.set(`POST /api/v1/share/notes/${id}`, (seen) => ({
      body: { note: note({ id, replies: [{ body: (seen.body as { reply: string }).reply, at: 'x' }] }) },
    }));
    const c = render(<TesterNotesView record={record} t={t} gridRows={40} gridCols={40} rowCount={40} showCell={() => undefined} showRow={() => undefined} />);
    act(() => button(c, 'Reply').click());
    const area = c.querySelector('textarea')!;
    expect(button(c, 'Send').disabled).toBe(true);
    typeInto(area, '  Thanks, fixed. ');
    act(() => button(c, 'Send').click());
    await settle();
    expect(c.querySelector('textarea')).toBeNull();
    expect(c.querySelector('.ql-share-note__reply')?.textContent).toBe('You: Thanks, fixed.');
  });

  it('does nothing on "Show me" for a note outside the chart', async () => {
    const { record } = await withNotes([note({ cell: [50, 1], rowN: null, rowIndex: null }), note({ cell: null, rowIndex: 3, createdAt: '2026-12-18T00:00:00Z' })]);
    const shown: string[] = [];
    const c = render(
      <TesterNotesView record={record} t={t} gridRows={40} gridCols={40} rowCount={40} showCell={(r, col) => shown.push(`cell ${r},${col}`)} showRow={(i) => shown.push(`row ${i}`)} />,
    );
    [...c.querySelectorAll('button')].filter((b) => b.textContent === 'Show me').forEach((b) => act(() => b.click()));
    expect(shown).toEqual(['row 3']);
  });
});
