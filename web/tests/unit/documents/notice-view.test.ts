import { describe, expect, it } from 'vitest';
import { noticeView, type Notice, type Tab } from '../../../src/documents';
import { createLookup, shellStrings } from '../../../src/strings';

const t = createLookup(shellStrings);
const chart = (notice: Notice, path: string | null = '/home/ann/Quillora/Rose.quillora'): Tab =>
  ({ kind: 'chart', id: 'a', name: 'Rose', path, notice, trackingLocked: false }) as unknown as Tab;

describe('notices', () => {
  it.each([
    [{ kind: 'openFailed', name: 'notes', reason: 'notChart', ext: 'txt', path: '/n.txt', backup: null }, "Quillora can't open .txt files. It opens Quillora charts, and pictures can be turned into charts.", ['OK']],
    [{ kind: 'openFailed', name: 'Rose', reason: 'missing', ext: 'quillora', path: '/r', backup: null }, "We can't find “Rose”. It may have moved, or it's on a drive that isn't plugged in.", ['Find it…', 'Remove from Recent']],
    [{ kind: 'openFailed', name: 'Rose', reason: 'damaged', ext: 'quillora', path: '/r', backup: null }, "We couldn't open “Rose”.", ['Choose another file']],
    [{ kind: 'conflict' }, '“Rose” was changed outside Quillora.', ['Keep mine', 'Load the other version']],
    [{ kind: 'saveFailed', error: 'noPermission', refusedBy: 'app' }, "Quillora can't save “Rose” in /home/ann/Quillora.", ['Try again', 'Save somewhere else…']],
    [{ kind: 'saveFailed', error: 'noPermission' }, "Quillora can't save “Rose” in /home/ann/Quillora.", ['Save somewhere else…']],
    [{ kind: 'saveFailed', error: 'diskFull' }, "Your computer is out of space, so we couldn't save. Your work is still here.", ['Try again', 'Save somewhere else…']],
    [{ kind: 'folderBlocked', problem: 'locationGone', folder: '/mnt/usb' }, "/mnt/usb isn't there any more. Pick a folder and I'll keep your patterns there.", ['Choose where to save']],
  ] as [Notice, string, string[]][])('%o reads %j', (notice, title, buttons) => {
    const view = noticeView(chart(notice), notice, t, 'linux')!;
    expect(view.title).toBe(title);
    expect(view.actions.map((a) => a.label)).toEqual(buttons);
  });

  it('names who refused a save in its body', () => {
    const notice: Notice = { kind: 'saveFailed', error: 'noPermission' };
    expect(noticeView(chart(notice), notice, t, 'linux')!.body).toMatch(/^The system refused permission/);
    expect(noticeView(chart(notice), notice, t, 'macos')!.body).toMatch(/^macOS refused permission/);
    expect(noticeView(chart({ ...notice, refusedBy: 'app' }), { ...notice, refusedBy: 'app' }, t, 'linux')!.body).toMatch(/^Quillora itself wasn't allowed/);
  });
});
