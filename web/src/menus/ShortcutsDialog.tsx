// Keyboard shortcuts: one section per application menu, then every other
// shown command that has a shortcut on this platform.
import { useSyncExternalStore } from 'react';
import { useCore } from '../core-record/core-context';
import { commandView, isCommandShown, shortcutFor, type CommandRecord, type CommandRegistry, type PlatformWord } from '../commands';
import { DialogFrame, type DialogViewProps } from '../overlays';
import { stripMnemonic, type Lookup } from '../strings';
import { APP_MENUS } from './app-menus';

export interface ShortcutSection {
  title: string;
  rows: { id: string; label: string; shortcut: string; spoken: string }[];
}

export function shortcutSections(registry: CommandRegistry, t: Lookup, platform: PlatformWord): ShortcutSection[] {
  const listed = new Set<string>();
  const rowOf = (record: CommandRecord) => {
    const view = commandView(record, t, platform);
    return { id: record.id, label: view.label, shortcut: view.shortcut!, spoken: view.shortcutSpoken! };
  };
  const usable = (record: CommandRecord | undefined): record is CommandRecord =>
    !!record && isCommandShown(record) && shortcutFor(record, platform) !== null;
  const sections: ShortcutSection[] = APP_MENUS.map((menu) => {
    const rows = [];
    for (const id of menu.items) {
      const record = registry.get(id);
      if (!usable(record) || listed.has(id)) continue;
      listed.add(id);
      rows.push(rowOf(record));
    }
    return { title: stripMnemonic(t(menu.labelKey)).text, rows };
  });
  sections.push({
    title: t('cp.group.commands'),
    rows: registry.list().filter((r) => usable(r) && !listed.has(r.id)).map(rowOf),
  });
  return sections.filter((s) => s.rows.length > 0);
}

export function ShortcutsDialog({ close }: DialogViewProps) {
  const core = useCore();
  useSyncExternalStore((l) => core.registry.subscribe(l), () => core.registry.version);
  const sections = shortcutSections(core.registry, core.t, core.platform);
  const title = stripMnemonic(core.t('cmd.shortcuts')).text.replace(/…$/, '');
  return (
    <DialogFrame
      kind="shortcuts"
      title={title}
      onClose={close}
      closeOnBackdrop
      buttons={
        <button type="button" className="ql-button" data-autofocus onClick={close}>
          {core.t('action.close')}
        </button>
      }
    >
      {sections.map((section) => (
        <section key={section.title} className="ql-shortcuts__section">
          <h3 className="ql-shortcuts__title">{section.title}</h3>
          <dl className="ql-shortcuts__list">
            {section.rows.map((row) => (
              <div key={row.id} className="ql-shortcuts__row">
                <dt>{row.label}</dt>
                <dd>
                  <kbd aria-label={row.spoken}>{row.shortcut}</kbd>
                </dd>
              </div>
            ))}
          </dl>
        </section>
      ))}
    </DialogFrame>
  );
}
