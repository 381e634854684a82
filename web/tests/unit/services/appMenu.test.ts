import { describe, expect, it, vi } from 'vitest';
import { createSetAppMenu } from '../../../src/services/appMenu';
import { createNativeSim, settle } from './nativeSim';

describe('native application menu', () => {
  it('installs menus one after another, closes the previous one, and runs chosen commands', async () => {
    let nextRid = 10;
    const sim = createNativeSim({
      'plugin:menu|new': () => nextRid++,
      'plugin:menu|set_as_app_menu': (a: Record<string, unknown>) => {
        if (a.rid === 11) throw 'menu refused';
        return null;
      },
      'plugin:resources|close': () => null,
      'plugin:menu|get': (a: Record<string, unknown>) => (a.id === 'help' ? 99 : null),
      'plugin:menu|set_as_help_menu_for_nsapp': () => null,
    });
    const setAppMenu = createSetAppMenu(sim.transport);
    const first = vi.fn();
    const second = vi.fn();
    const items = (action: () => void, checked?: boolean) => [
      { kind: 'native' as const, item: 'Quit', text: 'Quit Quillora' },
      {
        kind: 'submenu' as const,
        id: 'help',
        text: '&Help',
        enabled: true,
        items: [{ id: 'help.docs', text: 'Docs', enabled: true, accelerator: null, action, checked }],
      },
    ];
    const a = setAppMenu(items(first));
    const b = setAppMenu(items(second, true));
    await a;
    await expect(b).rejects.toBe('menu refused');
    await setAppMenu(items(second, false));

    const made = sim.callsTo('plugin:menu|new').map((c) => c.args.items as any[]);
    expect(made[0][1].items[0]).not.toHaveProperty('checked');
    expect(made[2][1].items[0]).toMatchObject({ checked: false });
    expect(sim.callsTo('plugin:resources|close').map((c) => c.args.rid)).toEqual([99, 11, 10, 99]);
    sim.emit('menu-event', { id: 'help.docs' });
    await settle();
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });
});
