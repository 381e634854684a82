// The size templates on screen: the size picker, the templates section of
// the start tab with its "Again:" buttons, the side navigation entries, the
// "newFromTemplate" dialog and the template choice of the new-chart form.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import type { Core } from '../../core-record/core';
import { useCore, useStore } from '../../core-record/core-context';
import { DialogFrame, type DialogViewProps } from '../../overlays';
import type { TileMemory } from '../../settings';
import type { Lookup } from '../../strings';
import { finishedSizeFor, formatLength } from '../new-chart';
import { RadioGroup } from '../RadioGroup';
import type { StartStep } from '../steps';
import type { TemplateOffer } from '../template-offer';
import type { SizeStitch, SizeTemplate } from './definition';
import { byLastUse, chosenStitch, metaLine, nameLine, quickSizes, sizeLabel, stitchName, stitchShort, templateTileId } from './display';
import { startFromTemplate } from './start-template';
import type { TemplatesStore } from './store';
import { previewDataUrl } from './definition';

type Size = SizeTemplate['sizes'][number];

type TemplatesSource = Pick<TemplatesStore, 'subscribe' | 'getSnapshot' | 'load'>;

/** Stands in where a window has no templates store. */
const NO_TEMPLATES: TemplatesSource = {
  subscribe: () => () => undefined,
  getSnapshot: () => EMPTY,
  load: async () => undefined,
};
const EMPTY = Object.freeze({ status: 'idle' as const, items: [], owned: [], failure: null });

const sourceOf = (core: Core): TemplatesSource => core.templates ?? NO_TEMPLATES;

function useTemplates(store: TemplatesSource) {
  return useSyncExternalStore(store.subscribe, store.getSnapshot);
}

/** The usable templates, most recently used first; asks for the catalogue once. */
export function useOwnedTemplates(core: Core): readonly SizeTemplate[] {
  const store = sourceOf(core);
  const snapshot = useTemplates(store);
  const settings = useStore(core.settings);
  useEffect(() => {
    void store.load();
  }, [store]);
  return useMemo(() => byLastUse(snapshot.owned, settings.tiles), [snapshot.owned, settings.tiles]);
}

function memoryOf(tiles: Readonly<Record<string, TileMemory>>, id: string): TileMemory | undefined {
  return Object.hasOwn(tiles, templateTileId(id)) ? tiles[templateTileId(id)] : undefined;
}

/** The remembered size and stitch, when both still hold. */
export function againChoice(template: SizeTemplate, memory: TileMemory | undefined): { size: Size; stitch: SizeStitch } | null {
  const size = template.sizes.find((s) => s.id === memory?.sizeId);
  const stitch = memory?.stitch;
  if (!size || !stitch || !(template.stitches as readonly string[]).includes(stitch)) return null;
  return { size, stitch: stitch as SizeStitch };
}

async function start(core: Core, template: SizeTemplate, sizeId: string, stitch: SizeStitch, tabId?: string): Promise<string | null> {
  try {
    return await startFromTemplate({ t: core.t, settings: core.settings, documents: core.documents }, template, sizeId, stitch, tabId ? { tabId } : {});
  } catch (err) {
    core.log.warn('template.start.failed', { error: err instanceof Error ? err.message : String(err) });
    return null;
  }
}

export interface TemplatePickerProps {
  core: Core;
  template: SizeTemplate;
  tabId?: string;
  onStarted?(): void;
}

/** The stitch choice and the sizes of one template; picking a size starts the chart. */
export function TemplatePicker({ core, template, tabId, onStarted }: TemplatePickerProps) {
  const { t } = core;
  const settings = useStore(core.settings);
  const memory = memoryOf(settings.tiles, template.id);
  const [stitch, setStitch] = useState<SizeStitch>(() => chosenStitch(template, memory));
  const [all, setAll] = useState(false);
  const busy = useRef(false);
  const quick = quickSizes(template, memory?.sizeId);
  const shown = all ? template.sizes.map((size) => ({ size, label: sizeLabel(size) })) : quick;
  const pick = async (size: Size) => {
    if (busy.current) return;
    busy.current = true;
    try {
      if ((await start(core, template, size.id, stitch, tabId)) !== null) onStarted?.();
    } finally {
      busy.current = false;
    }
  };
  const terms = settings.editor.terms;
  return (
    <div className="ql-tpl-picker" role="group" aria-label={t('tpl.picker.label', { name: template.name })}>
      {template.stitches.length > 1 && (
        <RadioGroup
          label={t('store.stitch.pick')}
          className="ql-radio-group--inline"
          options={template.stitches.map((s) => ({ id: s, label: stitchName(t, s, terms) }))}
          value={stitch}
          onChange={(id) => setStitch(id as SizeStitch)}
        />
      )}
      <ul className="ql-tpl-picker__sizes">
        {shown.map(({ size, label }) => {
          const last = size.id === memory?.sizeId;
          return (
            <li key={size.id}>
              <button type="button" className="ql-tpl-picker__size" data-last={last || undefined} onClick={() => void pick(size)}>
                <span>{label}</span>
                <span className="ql-tpl-picker__counts">{t('store.size.countsShort', { cols: size.cols, rows: size.rows })}</span>
                {last && <span className="ql-tpl-picker__last">{t('tpl.picker.last')}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      {!all && template.sizes.length > quick.length && (
        <button type="button" className="ql-start-crumb" onClick={() => setAll(true)}>
          {t('tpl.allSizes', { count: template.sizes.length })}
        </button>
      )}
      {stitch && <span className="ql-offscreen">{stitchShort(stitch, terms)}</span>}
    </div>
  );
}

function AgainButton({ core, template, tabId }: { core: Core; template: SizeTemplate; tabId: string }) {
  const settings = useStore(core.settings);
  const again = againChoice(template, memoryOf(settings.tiles, template.id));
  if (!again) return null;
  const tip = core.t('tpl.again.tip', {
    size: sizeLabel(again.size),
    cols: again.size.cols,
    rows: again.size.rows,
    stitch: stitchName(core.t, again.stitch, settings.editor.terms),
  });
  return (
    <button type="button" className="ql-button ql-tpl-tile__again" title={tip} aria-label={tip} onClick={() => void start(core, template, again.size.id, again.stitch, tabId)}>
      {core.t('tpl.again')} {sizeLabel(again.size)}
    </button>
  );
}

function TemplateTile({ core, template, tabId, open, onToggle }: { core: Core; template: SizeTemplate; tabId: string; open: boolean; onToggle(): void }) {
  const { t } = core;
  const ref = useRef<HTMLLIElement | null>(null);
  // While the picker is open it has the keys; Escape or a press outside closes it.
  useEffect(() => {
    if (!open) return;
    const resume = core.dispatcher.suspend();
    const onDown = (e: PointerEvent) => {
      if (ref.current && e.target instanceof Node && !ref.current.contains(e.target)) onToggle();
    };
    document.addEventListener('pointerdown', onDown, true);
    return () => {
      document.removeEventListener('pointerdown', onDown, true);
      resume();
    };
  }, [open, core, onToggle]);
  const onKeyDown = (e: KeyboardEvent) => {
    if (open && e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onToggle();
      ref.current?.querySelector<HTMLElement>('.ql-tpl-tile__open')?.focus();
    }
  };
  const preview = previewDataUrl(template.preview?.svg);
  return (
    <li ref={ref} className="ql-tpl-tile" onKeyDown={onKeyDown}>
      <button type="button" className="ql-tpl-tile__open" aria-expanded={open} onClick={onToggle}>
        <span className="ql-tpl-tile__preview">{preview && <img src={preview} alt="" />}</span>
        <span className="ql-tpl-tile__name">{nameLine(t, template)}</span>
        <span className="ql-tpl-tile__meta">{metaLine(t, template)}</span>
      </button>
      <AgainButton core={core} template={template} tabId={tabId} />
      {open && <TemplatePicker core={core} template={template} tabId={tabId} />}
    </li>
  );
}

function LoadFailure({ core }: { core: Core }) {
  const { failure } = useTemplates(sourceOf(core));
  if (!failure) return null;
  const key = failure === 'offline' ? 'store.loadFailed' : failure === 'serverTrouble' ? 'store.loadFailed.serverTrouble' : 'store.loadFailed.refused';
  return <p className="ql-shome__subtitle" role="status">{core.t(key)}</p>;
}

/** The start tab's "templates" section. */
export function TemplatesSection({ core, tabId, openId }: { core: Core; tabId: string; openId?: string }) {
  const templates = useOwnedTemplates(core);
  const [open, setOpen] = useState<string | null>(openId ?? null);
  return (
    <>
      <LoadFailure core={core} />
      <ul className="ql-tpl-tiles">
        {templates.map((tpl) => (
          <TemplateTile key={tpl.id} core={core} template={tpl} tabId={tabId} open={open === tpl.id} onToggle={() => setOpen((o) => (o === tpl.id ? null : tpl.id))} />
        ))}
      </ul>
    </>
  );
}

/** The part of a template's name before " — " or " – ". */
export function shortName(name: string): string {
  const at = name.search(/ [—–] /);
  return at >= 0 ? name.slice(0, at) : name;
}

/** The side navigation's Templates entry with its list of names. */
export function TemplatesNav({ core, current, go }: { core: Core; current: boolean; go(step: StartStep): void }) {
  const templates = useOwnedTemplates(core);
  const [expanded, setExpanded] = useState(false);
  if (templates.length === 0) return null;
  const named = templates.length > 5 ? templates.slice(0, 4) : templates.slice(0, 5);
  return (
    <li>
      <span className="ql-shome__navrow">
        <button type="button" aria-current={current ? 'page' : undefined} onClick={() => go({ name: 'home', section: 'templates' })}>
          {core.t('start.nav.templates')}
        </button>
        <button type="button" className="ql-shome__navtoggle" aria-expanded={expanded} aria-label={core.t('start.nav.templatesToggle')} onClick={() => setExpanded((x) => !x)}>
          {expanded ? '▾' : '▸'}
        </button>
      </span>
      {expanded && (
        <ul className="ql-shome__navsub">
          {named.map((tpl) => (
            <li key={tpl.id}>
              <button type="button" onClick={() => go({ name: 'home', section: 'templates', templateId: tpl.id })}>
                {shortName(tpl.name)}
              </button>
            </li>
          ))}
          {templates.length > 5 && (
            <li>
              <button type="button" onClick={() => go({ name: 'home', section: 'templates' })}>
                {core.t('start.nav.allTemplates', { count: templates.length })}
              </button>
            </li>
          )}
        </ul>
      )}
    </li>
  );
}

/** Dialog "newFromTemplate": the templates in a list box and the picker of the chosen one. */
export function NewFromTemplateDialog({ dialog, close }: DialogViewProps) {
  const core = useCore();
  const { t } = core;
  const templates = useOwnedTemplates(core);
  const { status } = useTemplates(sourceOf(core));
  const wanted = typeof dialog.templateId === 'string' ? dialog.templateId : null;
  const [selectedId, setSelectedId] = useState<string | null>(wanted);
  const selected = templates.find((x) => x.id === selectedId) ?? templates[0] ?? null;
  const listRef = useRef<HTMLUListElement | null>(null);

  useEffect(() => {
    if (templates.length === 0 && status !== 'loading' && status !== 'idle') close();
  }, [templates.length, status, close]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (!selected || (e.key !== 'ArrowDown' && e.key !== 'ArrowUp')) return;
    e.preventDefault();
    const i = templates.indexOf(selected);
    const next = templates[(i + (e.key === 'ArrowDown' ? 1 : -1) + templates.length) % templates.length]!;
    setSelectedId(next.id);
  };
  return (
    <DialogFrame kind="newFromTemplate" title={t('tpl.dialog.title')} onClose={close} closeOnBackdrop>
      <div className="ql-tpl-dialog">
        <ul
          ref={listRef}
          role="listbox"
          tabIndex={0}
          aria-label={t('tpl.dialog.list')}
          aria-activedescendant={selected ? `tpl-option-${selected.id}` : undefined}
          className="ql-tpl-dialog__list"
          onKeyDown={onKeyDown}
        >
          {templates.map((tpl) => (
            <li
              key={tpl.id}
              id={`tpl-option-${tpl.id}`}
              role="option"
              aria-selected={tpl === selected}
              onClick={() => setSelectedId(tpl.id)}
            >
              {tpl.name}
            </li>
          ))}
        </ul>
        {selected && <TemplatePicker key={selected.id} core={core} template={selected} onStarted={close} />}
      </div>
    </DialogFrame>
  );
}

/** What the new-chart form offers of the templates: one chosen template, stitch and size. */
export function useTemplateOffer(core: Core, t: Lookup): TemplateOffer {
  const templates = useOwnedTemplates(core);
  const settings = useStore(core.settings);
  const [choice, setChoice] = useState<{ id: string; stitch: SizeStitch; sizeId: string } | null>(null);
  const template = templates.find((x) => x.id === choice?.id) ?? templates[0];
  if (!template) return { available: false, count: 0, chosenSize: () => null, note: () => null, picker: () => null, start: async () => null };
  // (Hooks above run the same way whether or not templates exist.)
  const memory = memoryOf(settings.tiles, template.id);
  const stitch = choice?.id === template.id ? choice.stitch : chosenStitch(template, memory);
  const size =
    template.sizes.find((s) => s.id === (choice?.id === template.id ? choice.sizeId : memory?.sizeId)) ?? template.sizes[0]!;
  const choose = (id: string, st: SizeStitch, sizeId: string) => setChoice({ id, stitch: st, sizeId });
  const terms = settings.editor.terms;
  return {
    available: true,
    count: templates.length,
    chosenSize: () => ({ cols: size.cols, rows: size.rows }),
    note: (lookup, units) => {
      const inches = finishedSizeFor(size.cols, size.rows, 'graphghan', 4, undefined, stitch);
      return lookup('tpl.new.note', {
        stitch: stitchName(lookup, stitch, terms),
        width: formatLength(inches.width, units),
        height: formatLength(inches.height, units),
        unit: lookup(units === 'metric' ? 'unit.cm' : 'unit.in'),
        weight: lookup('newPattern.weightName.4'),
      });
    },
    picker: () => (
      <div className="ql-newchart__fields">
        <label className="ql-newchart__field">
          <span>{t('tpl.new.template')}</span>
          <select value={template.id} onChange={(e) => { const next = templates.find((x) => x.id === e.target.value)!; choose(next.id, chosenStitch(next, memoryOf(settings.tiles, next.id)), memoryOf(settings.tiles, next.id)?.sizeId ?? next.sizes[0]!.id); }}>
            {templates.map((x) => (
              <option key={x.id} value={x.id}>
                {x.name}
              </option>
            ))}
          </select>
        </label>
        <label className="ql-newchart__field">
          <span>{t('tpl.new.stitch')}</span>
          <select value={stitch} onChange={(e) => choose(template.id, e.target.value as SizeStitch, size.id)}>
            {template.stitches.map((s) => (
              <option key={s} value={s}>
                {stitchName(t, s, terms)}
              </option>
            ))}
          </select>
        </label>
        <label className="ql-newchart__field">
          <span>{t('tpl.new.size')}</span>
          <select value={size.id} onChange={(e) => choose(template.id, stitch, e.target.value)}>
            {template.sizes.map((s) => (
              <option key={s.id} value={s.id}>
                {t('tpl.new.sizeOption', { size: sizeLabel(s), cols: s.cols, rows: s.rows })}
              </option>
            ))}
          </select>
        </label>
      </div>
    ),
    start: (craft, tabId) => startFromTemplate({ t: core.t, settings: core.settings, documents: core.documents }, template, size.id, stitch, { craft, tabId }),
  };
}

/** The palette's "new" entries of the templates: each one opens the dialog on it. */
export function useTemplatePaletteEntries(core: Core): { id: string; label: string; keywords: string[]; group: 'new'; run: () => void }[] {
  const templates = useOwnedTemplates(core);
  return useMemo(
    () =>
      templates.map((tpl) => ({
        id: `new:template:${tpl.id}`,
        label: core.t('cp.new.template', { name: tpl.name }),
        keywords: [nameLine(core.t, tpl)],
        group: 'new' as const,
        run: () => core.overlays.openDialog({ kind: 'newFromTemplate', templateId: tpl.id }),
      })),
    [core, templates],
  );
}
