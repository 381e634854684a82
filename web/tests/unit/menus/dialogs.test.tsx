// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OverlayLayer } from '../../../src/overlays';
import { chartMenuEntries, dropIndex, moveItem, runTextAction, SelectionMenuDialog } from '../../../src/menus';
import { mount, shellCore, type Mounted } from '../helpers/shell-core';

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  document.body.innerHTML = '';
});

const rows = () => Array.from(document.querySelectorAll('.ql-selmenu__list')[0].querySelectorAll('li[data-action]')).map((li) => li.getAttribute('data-action'));
const click = (label: string) => act(() => document.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`)!.click());
const button = (text: string) => act(() => Array.from(document.querySelectorAll<HTMLButtonElement>('button')).find((b) => b.textContent === text)!.click());

describe('customising the right-click menus', () => {
  it('moves, removes and adds rows; Done writes all three lists; Cancel keeps the settings', async () => {
    const { core } = await shellCore();
    mounted = mount(core, <OverlayLayer dialogViews={{ selectionMenu: SelectionMenuDialog }} />);
    act(() => core.overlays.openDialog({ kind: 'selectionMenu' }));
    expect(rows()).toEqual(['copy', 'paste', 'erase', 'color', 'closeLines', 'insertRowAbove', 'insertRowBelow', 'insertColLeft', 'insertColRight']);
    expect(document.body.textContent).toContain('not in this chart');
    click('Move Paste up');
    click('Remove Erase');
    click('Add Flip horizontal');
    expect(rows()).toEqual(['paste', 'copy', 'color', 'closeLines', 'insertRowAbove', 'insertRowBelow', 'insertColLeft', 'insertColRight', 'flipH']);
    button('Lifted piece');
    click('Remove Put it back');
    button('Cancel');
    expect(core.settings.get().selectionMenu[0]).toBe('copy');

    act(() => core.overlays.openDialog({ kind: 'selectionMenu' }));
    click('Move Paste up');
    button('Lifted piece');
    click('Remove Put it back');
    button('Words');
    button('Reset');
    button('Done');
    expect(core.settings.get().selectionMenu.slice(0, 2)).toEqual(['paste', 'copy']);
    expect(core.settings.get().pieceMenu).toEqual(['place', 'rotateRight', 'flipH', 'copy']);
    expect(core.overlays.get().dialogs).toEqual([]);
  });

  it('drops a dragged row where the pointer passes the other rows\' centres', () => {
    expect(dropIndex([10, 30, 50], 5)).toBe(0);
    expect(dropIndex([10, 30, 50], 35)).toBe(2);
    expect(moveItem(['a', 'b', 'c', 'd'], 0, 2)).toEqual(['b', 'c', 'a', 'd']);
    expect(moveItem(['a', 'b', 'c'], 2, 0)).toEqual(['c', 'a', 'b']);
  });

  it('builds a chart menu in the user\'s order, ending with the customise item', () => {
    const own = { color: { onSelect: vi.fn() } };
    const entries = chartMenuEntries('selection', ['erase', 'color', 'bogus', 'zoom'], (k) => k, own);
    expect(entries.map((e) => (e.kind === 'command' ? e.id : e.kind))).toEqual([
      'edit.clear', 'action', 'view.zoomSelection', 'separator', 'selectionMenu.customize',
    ]);
  });
});

describe('text-field actions from the Edit menu', () => {
  it('select-all selects the field; a refused action ends in the toast', async () => {
    const field = document.createElement('input');
    field.value = 'Owl chart';
    document.body.appendChild(field);
    const hooks = { t: (k: string) => k, toast: vi.fn(), readText: vi.fn(async (): Promise<string> => { throw new Error('denied'); }) };
    expect(await runTextAction('selectAll', field, hooks)).toBe(true);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 9]);
    document.execCommand = () => false;
    expect(await runTextAction('paste', field, hooks)).toBe(false);
    expect(hooks.toast).toHaveBeenCalledWith('menu.textEditFailed');
    hooks.readText.mockResolvedValueOnce(' hat');
    field.setSelectionRange(9, 9);
    expect(await runTextAction('paste', field, hooks)).toBe(true);
    expect(field.value).toBe('Owl chart hat');
    field.remove();
    expect(await runTextAction('copy', field, hooks)).toBe(false);
  });
});
