// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OverlayLayer } from '../../../src/overlays';
import { BuyerCopiesDialog, type BuyerCopiesDeps } from '../../../src/print/buyers/BuyerCopiesDialog';
import { LeakCheckDialog, type LeakCheckDeps } from '../../../src/print/buyers/LeakCheckDialog';
import { leakCheckCommands } from '../../../src/print/buyers/commands';
import { readCopiesLog } from '../../../src/print/buyers/copies-log';
import { MAX_CHECKED_PDF_BYTES } from '../../../src/print/buyers/find-in-pdf';
import { decodeMarkToken, markToken, prepareBuyerMark } from '../../../src/print/buyers/mark';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';
import { MemoryStorage } from '../helpers/memory-storage';
import { wording } from './print-fixtures';
import { printFonts } from './print-fonts';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

const log = { info() {}, warn() {}, error() {} };
const settle = () => act(async () => { for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0)); });

function setValue(element: HTMLTextAreaElement | HTMLInputElement, value: string) {
  const proto = element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(element, value);
    element.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('the buyer-copies dialog', () => {
  it('pasted buyers become one marked PDF each in the chosen folder, logged, with a toast', async () => {
    const { core } = await shellCore();
    const storage = new MemoryStorage();
    const written = new Map<string, Uint8Array>();
    const deps: BuyerCopiesDeps = {
      files: {
        pickFile: async () => null, read: async () => new Uint8Array(), stat: async () => null,
        pickExportFolder: async () => '/home/me/Copies', existingInExportFolder: async () => [],
        writeExportInFolder: async (_f, name, bytes) => { written.set(name, bytes); }, releaseExportFolder: async () => undefined, reveal: async () => undefined,
      },
      storage, log, pageCount: 3, backToPrint: () => undefined, title: 'Harbour', patternId: 'chart-1',
      prepareMark: (plan) => prepareBuyerMark(plan, wording, printFonts()),
      makePdf: async (plan) => new TextEncoder().encode(markToken(plan)),
    };
    mounted = mount(core, <OverlayLayer dialogViews={{ buyerCopies: (props) => <BuyerCopiesDialog {...props} deps={deps} /> }} />);
    act(() => core.overlays.openDialog({ kind: 'buyerCopies' }));
    const dialog = document.querySelector('[role="dialog"]')!;
    act(() => dialog.querySelector<HTMLInputElement>('input[value="paste"]')!.click());
    setValue(dialog.querySelector('textarea')!, 'Ann Berg, ann@example.com, #1234\nBo Dahl\n\nx@example.com');
    expect(dialog.textContent).toContain('2 buyers');
    expect(dialog.textContent).toContain('Line 4 has no name');
    expect(dialog.textContent).toContain('Each copy says: Licensed to Ann Berg · Order #1234');
    act(() => Array.from(dialog.querySelectorAll('button')).find((b) => b.textContent === 'Make copies…')!.click());
    await settle();
    expect([...written.keys()]).toEqual(['Harbour – Ann Berg – #1234.pdf', 'Harbour – Bo Dahl.pdf']);
    expect(decodeMarkToken(new TextDecoder().decode(written.get('Harbour – Bo Dahl.pdf')))).toMatchObject({ name: 'Bo Dahl', order: '', title: 'Harbour' });
    expect((await readCopiesLog(storage)).map((r) => r.name)).toEqual(['Ann Berg', 'Bo Dahl']);
    expect(core.overlays.get().toasts.at(-1)?.message).toBe('Made 2 copies in Copies.');
    expect(core.overlays.get().dialogs).toEqual([]);
  });

  it('a later buyer whose name the print font lacks brings the simplified-letters note', async () => {
    const { core } = await shellCore();
    const deps = {
      files: {} as BuyerCopiesDeps['files'], storage: new MemoryStorage(), log, pageCount: 2, backToPrint: () => undefined, title: 'T', patternId: 'p',
      prepareMark: (plan) => prepareBuyerMark(plan, wording, printFonts()), makePdf: async () => new Uint8Array(),
    } satisfies BuyerCopiesDeps;
    mounted = mount(core, <OverlayLayer dialogViews={{ buyerCopies: (props) => <BuyerCopiesDialog {...props} deps={deps} /> }} />);
    act(() => core.overlays.openDialog({ kind: 'buyerCopies' }));
    const dialog = document.querySelector('[role="dialog"]')!;
    act(() => dialog.querySelector<HTMLInputElement>('input[value="paste"]')!.click());
    setValue(dialog.querySelector('textarea')!, 'Ann Berg\n王芳, 88');
    expect(dialog.textContent).toContain('print simplified');
    setValue(dialog.querySelector('textarea')!, 'Ann Berg\nBo, 88');
    expect(dialog.textContent).not.toContain('print simplified');
  });

  it('no pages chosen: the batch cannot start and the way back is offered', async () => {
    const { core } = await shellCore();
    let back = 0;
    const deps = {
      files: {} as BuyerCopiesDeps['files'], storage: new MemoryStorage(), log, pageCount: 0, backToPrint: () => { back++; }, title: 'T', patternId: 'p',
      prepareMark: (plan) => prepareBuyerMark(plan, wording, printFonts()), makePdf: async () => new Uint8Array(),
    } satisfies BuyerCopiesDeps;
    mounted = mount(core, <OverlayLayer dialogViews={{ buyerCopies: (props) => <BuyerCopiesDialog {...props} deps={deps} /> }} />);
    act(() => core.overlays.openDialog({ kind: 'buyerCopies' }));
    const buttons = () => Array.from(document.querySelectorAll('[role="dialog"] button'));
    expect((buttons().find((b) => b.textContent === 'Make copies…') as HTMLButtonElement).disabled).toBe(true);
    act(() => (buttons().find((b) => b.textContent === 'Back to Print / Export') as HTMLButtonElement).click());
    expect(back).toBe(1);
  });
});

describe('the leaked-copy dialog', () => {
  it('opens from the File menu command, checks the chosen file and names the copy from the log', async () => {
    const { core } = await shellCore();
    const storage = new MemoryStorage();
    const plan = { name: 'Bo Dahl', order: '#7', copyId: '8badf00d', madeOn: '2026-12-17', title: 'Harbour', placement: 'bottom' as const };
    const file = new TextEncoder().encode(`%PDF-1.7\n1 0 obj << /Type /Page >> endobj\n2 0 obj << /Length 60 >>\nstream\nBT (Quillora buyer mark: ${markToken(plan)}) Tj ET\nendstream\nendobj\n`);
    const deps: LeakCheckDeps = {
      files: { pickFile: async () => ({ path: '/tmp/found.pdf', name: 'found.pdf' }), read: async () => file, stat: async () => ({ size: file.length, mtimeMs: null }) },
      storage, locale: 'en-GB', log, copyText: async () => true,
    };
    core.registry.register(leakCheckCommands(core.overlays));
    mounted = mount(core, <OverlayLayer dialogViews={{ leakCheck: (props) => <LeakCheckDialog {...props} deps={deps} /> }} />);
    act(() => void core.registry.execute('file.checkLeak'));
    const dialog = document.querySelector('[role="dialog"]')!;
    expect(dialog.querySelector('.ql-dialog__title')?.textContent).toBe('Check a leaked copy');
    act(() => Array.from(dialog.querySelectorAll('button')).find((b) => b.textContent === 'Choose a file…')!.click());
    await settle();
    expect(dialog.textContent).toContain('This copy was made for Bo Dahl (order #7) on 17 Dec 2026.');
    expect(dialog.textContent).toContain('Marks found: 1 of 3.');

    // A dropped file is checked the same way; one over the size the check reads is never read.
    const drop = (dropped: { name: string; size: number; arrayBuffer(): Promise<ArrayBuffer> }) => act(() => {
      const event = new Event('drop', { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'dataTransfer', { value: { files: [dropped], types: ['Files'] } });
      dialog.querySelector('[data-leak-drop]')!.dispatchEvent(event);
    });
    drop({ name: 'shared.pdf', size: file.length, arrayBuffer: async () => file.slice().buffer });
    await settle();
    expect(dialog.textContent).toContain('Checked shared.pdf');
    expect(dialog.textContent).toContain('This copy was made for Bo Dahl (order #7) on 17 Dec 2026.');
    const read = vi.fn(async () => new ArrayBuffer(0));
    drop({ name: 'huge.pdf', size: MAX_CHECKED_PDF_BYTES + 1, arrayBuffer: read });
    await settle();
    expect(dialog.textContent).toContain("This file can't be checked.");
    expect(read).not.toHaveBeenCalled();
  });
});
