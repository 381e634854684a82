import { describe, expect, it } from 'vitest';
import { noticeView } from '../../../src/documents/notice-view';
import type { Notice, Tab } from '../../../src/documents/tabs';
import { createLookup, shellStrings } from '../../../src/strings';

const t = createLookup(shellStrings);
const tab = { kind: 'chart', id: 'c', name: 'Roses' } as unknown as Tab;
const notice = (checked: number) => ({ kind: 'broughtIn', from: 'pdf', fileName: 'Roses.pdf', cols: 20, rows: 24, colors: 3, checked, craft: 'graphghan' }) as Notice;

describe('the notice of a chart brought in', () => {
  it.each([
    [2, 'Brought in from Roses.pdf · 20 × 24 blocks · 3 colors · 2 squares checked by you'],
    [0, 'Brought in from Roses.pdf · 20 × 24 blocks · 3 colors'],
  ])('with %i squares checked', (checked, title) => {
    expect(noticeView(tab, notice(checked), t, 'linux')).toEqual({
      title,
      body: 'Half stitches came in as whole squares, and backstitch lines weren’t brought in.',
      urgent: false,
      actions: [{ action: 'dismiss', label: 'OK' }],
    });
  });
});
