import { describe, expect, it } from 'vitest';
import { fontShareService, type FontShareDialogs } from '../../../src/lettering';

function dialogs(chosen: string | null, existing: string[] = [], replace = false) {
  const written: string[] = [];
  const asked: string[] = [];
  const suggested: string[] = [];
  const d: FontShareDialogs = {
    pickSaveLocation: async (o) => (suggested.push(o.suggestedName), chosen),
    pickOpenLocation: async () => chosen,
    exists: async (p) => existing.includes(p),
    confirmReplace: async (p) => (asked.push(p), replace),
    writeText: async (p) => void written.push(p),
    readBytes: async () => new TextEncoder().encode('{"a":"é"}'),
  };
  return { d, written, asked, suggested };
}
const texts = { saveTitle: 'Save a copy to share', openTitle: 'Open', filterName: 'Quillora fonts', allFilesName: 'All files' };

describe('sharing a font file', () => {
  it.each([
    { name: 'a chosen name with the extension is written as it is', chosen: '/f/Mine.quillora-font', existing: [], replace: false, written: ['/f/Mine.quillora-font'], asked: [] },
    { name: 'a chosen name without it gets it', chosen: '/f/Mine', existing: [], replace: false, written: ['/f/Mine.quillora-font'], asked: [] },
    { name: 'a lengthened name that exists is asked about and kept on no', chosen: '/f/Mine', existing: ['/f/Mine.quillora-font'], replace: false, written: [], asked: ['/f/Mine.quillora-font'] },
    { name: 'and replaced on yes', chosen: '/f/Mine', existing: ['/f/Mine.quillora-font'], replace: true, written: ['/f/Mine.quillora-font'], asked: ['/f/Mine.quillora-font'] },
    { name: 'a cancelled dialog writes nothing', chosen: null, existing: [], replace: false, written: [], asked: [] },
  ])('$name', async ({ chosen, existing, replace, written, asked }) => {
    const t = dialogs(chosen, existing, replace);
    const done = await fontShareService(t.d, texts).write('Mine.quillora-font', '{}');
    expect([t.written, t.asked, done]).toEqual([written, asked, written.length > 0]);
    expect(t.suggested).toEqual(['Mine.quillora-font']);
  });

  it('reads the chosen file as UTF-8 and answers null when cancelled', async () => {
    expect(await fontShareService(dialogs('/f/x').d, texts).read()).toBe('{"a":"é"}');
    expect(await fontShareService(dialogs(null).d, texts).read()).toBeNull();
  });
});
