/**
 * "My yarn": the yarn, thread and beads the user has at home. Search the
 * library and tick the shades owned, add the open chart's colours, step
 * counts, keep dye lots, and add yarn the library does not list.
 */
import { useState, useSyncExternalStore } from 'react';
import {
  MAX_COUNT, MAX_LOT_TEXT, canStepDown, ownIdMaker, ownedSkeins, libraryEntryId, lotsTotal, searchYarn, unlabelledSkeins,
  type OwnStashEntry, type StashEntry, type StashLot, type YarnLine, type YarnShade,
} from '../../yarn';
import type { EditorController } from '../canvas/controller';
import { chartEntriesToAdd, libraryOf, stashOf, stashSettingsOf, threadBeadsAllowed } from '../yarn-ops';
import { SizeDialogFrame } from './SizeDialogFrame';
import { ownedAmount } from './YarnTab';
import './my-yarn.css';

type T = (key: string, vars?: Record<string, string | number>) => string;
type View = { kind: 'list' } | { kind: 'line'; lineId: string } | { kind: 'own'; editing: OwnStashEntry | null } | { kind: 'lots'; id: string };

const newOwnId = ownIdMaker();
const chipStyle = (rgb: { r: number; g: number; b: number } | null) => (rgb ? { background: `rgb(${rgb.r}, ${rgb.g}, ${rgb.b})` } : undefined);

interface RowInfo {
  entry: StashEntry;
  name: string;
  number: string;
  rgb: { r: number; g: number; b: number } | null;
  gone: boolean;
}

export function MyYarnDialog({ ctl }: { ctl: EditorController }) {
  const t: T = (key, vars) => ctl.t(key, vars);
  const stash = stashOf(ctl);
  const snap = useSyncExternalStore((l) => stash.subscribe(l), () => stash.get());
  const library = libraryOf(ctl);
  const [view, setView] = useState<View>({ kind: 'list' });
  const [query, setQuery] = useState('');
  const close = () => {
    stash.acknowledgeProblem();
    ctl.store.set({ myYarnOpen: false });
  };
  const owned = new Set(snap.entries.map((e) => e.id));
  const nameOf = (e: StashEntry) => (e.kind === 'own' ? e.name : library.findShade(e.lineId, e.code)?.name ?? e.code);

  const tick = (line: YarnLine, shade: YarnShade, on: boolean) => {
    const id = libraryEntryId(line.id, shade.code);
    if (on) stash.add({ id, kind: 'library', lineId: line.id, code: shade.code, count: 1 });
    else stash.remove(id);
  };
  const shadeBox = (line: YarnLine, shade: YarnShade, withLine: boolean) => {
    const id = libraryEntryId(line.id, shade.code);
    return (
      <li key={id}>
        <label className="ql-myyarn__tick">
          <input type="checkbox" checked={owned.has(id)} onChange={(ev) => tick(line, shade, ev.target.checked)} />
          <span className="ql-swatch__chip" style={chipStyle(shade.rgb)} aria-hidden="true" />
          <span>{shade.discontinued ? `${shade.name} · ${t('myYarn.noLongerMade')}` : shade.name}</span>
          <span className="ql-shade__code">{shade.codeKind === 'item' ? t('yarn.itemCode', { code: shade.code }) : shade.code}</span>
          {withLine && <span className="ql-caption">{line.fullName}</span>}
        </label>
      </li>
    );
  };

  let body;
  if (view.kind === 'line') {
    const line = library.findLine(view.lineId);
    body = line ? (
      <>
        <button type="button" onClick={() => setView({ kind: 'list' })}>{t('myYarn.back')}</button>
        <h3 className="ql-panel__subtitle">{t('myYarn.lineShades', { line: line.fullName })}</h3>
        <p className="ql-caption">{t('myYarn.tickHelp')}</p>
        <ul className="ql-choices" aria-label={t('myYarn.lineShades', { line: line.fullName })}>{line.shades.map((s) => shadeBox(line, s, false))}</ul>
      </>
    ) : null;
  } else if (view.kind === 'own') {
    body = <OwnForm ctl={ctl} t={t} editing={view.editing} onDone={() => setView({ kind: 'list' })} />;
  } else if (view.kind === 'lots') {
    const entry = stash.getEntry(view.id);
    body = entry ? <LotsEditor ctl={ctl} t={t} entry={entry} name={nameOf(entry)} onDone={() => setView({ kind: 'list' })} /> : null;
  } else {
    const found = query.trim() ? searchYarn(query, library.lines) : null;
    body = (
      <>
        <label className="ql-myyarn__search">
          {t('myYarn.search')}
          <input type="search" value={query} data-autofocus onChange={(ev) => setQuery(ev.target.value)} />
        </label>
        {found ? (
          found.lines.length + found.shades.length === 0 ? (
            <p className="ql-caption" role="status">{t('myYarn.nothing', { query: query.trim() })}</p>
          ) : (
            <>
              {found.lines.length > 0 && (
                <ul className="ql-choices" aria-label={t('myYarn.lines')}>
                  {found.lines.map((l) => (
                    <li key={l.id}><button type="button" onClick={() => setView({ kind: 'line', lineId: l.id })}>{t('myYarn.group', { line: l.fullName, weight: t(`colorPanel.yarn.weight${l.weight}`) })}</button></li>
                  ))}
                </ul>
              )}
              {found.shades.length > 0 && <ul className="ql-choices" aria-label={t('myYarn.shades')}>{found.shades.map((h) => shadeBox(h.line, h.shade, true))}</ul>}
            </>
          )
        ) : (
          <StashList ctl={ctl} t={t} entries={snap.entries} onLots={(id) => setView({ kind: 'lots', id })} onChange={(e) => setView({ kind: 'own', editing: e })} />
        )}
        <button type="button" onClick={() => setView({ kind: 'own', editing: null })}>{t('myYarn.addOwn')}</button>
      </>
    );
  }

  const problem = snap.problem === 'partly' ? 'myYarn.problem.partly'
    : snap.problem === 'unreadable' ? (snap.persistent ? 'myYarn.problem.unreadable' : 'myYarn.problem.unreadableKept') : null;
  return (
    <SizeDialogFrame title={t('myYarn.title')} kind="myYarn" onCancel={close} onConfirm={() => undefined}
      actions={<button type="button" onClick={close}>{t('myYarn.close')}</button>}>
      <div className="ql-myyarn">
        <p>{t('myYarn.lead')}</p>
        {problem && <p className="ql-myyarn__problem" role="alert">{t(problem)}</p>}
        {snap.saveFailed && <p className="ql-myyarn__problem" role="alert">{t('myYarn.problem.saveFailed')}</p>}
        {body}
        <p className="ql-caption">{t(snap.persistent ? 'myYarn.footer' : 'myYarn.footer.session')}</p>
      </div>
    </SizeDialogFrame>
  );
}

/** The summary, the chart's colours, and the owned yarn in groups. */
function StashList({ ctl, t, entries, onLots, onChange }: {
  ctl: EditorController; t: T; entries: readonly StashEntry[]; onLots: (id: string) => void; onChange: (e: OwnStashEntry) => void;
}) {
  const library = libraryOf(ctl);
  const stash = stashOf(ctl);
  const settings = stashSettingsOf(ctl);
  const toAdd = chartEntriesToAdd(ctl);
  const groups = new Map<string, { title: string; rows: RowInfo[] }>();
  const own: RowInfo[] = [];
  for (const entry of entries) {
    if (entry.kind === 'own') {
      const number = entry.itemKind === 'thread' && entry.strands ? t('myYarn.strands', { count: entry.strands }) : '';
      own.push({ entry, name: entry.name, number, rgb: entry.rgb, gone: false });
      continue;
    }
    const line = library.findLine(entry.lineId);
    const shade = line && library.findShade(entry.lineId, entry.code);
    if (!line || !shade) continue;
    let group = groups.get(line.id);
    if (!group) groups.set(line.id, (group = { title: t('myYarn.group', { line: line.fullName, weight: t(`colorPanel.yarn.weight${line.weight}`) }), rows: [] }));
    group.rows.push({ entry, name: shade.name, number: shade.codeKind === 'item' ? t('yarn.itemCode', { code: shade.code }) : shade.code, rgb: shade.rgb, gone: shade.discontinued });
  }
  const shown = [...groups.values()].sort((a, b) => a.title.localeCompare(b.title));
  if (own.length) shown.push({ title: t('myYarn.ownGroup'), rows: own });
  const count = shown.reduce((n, g) => n + g.rows.length, 0);
  const skeins = Math.max(1, Math.round(shown.reduce((n, g) => n + g.rows.reduce((m, r) => m + ownedSkeins(r.entry.count, settings), 0), 0)));
  const addChart = () => {
    const added = stash.addMany(toAdd);
    if (!added.length) return;
    ctl.toast(t('myYarn.addedChart', { count: added.length, chart: ctl.doc.pattern.meta.title }), {
      label: t('editor.action.undo'), run: () => stash.removeMany(added.map((e) => e.id)),
    });
  };
  return (
    <>
      {count > 0 && <p>{t('myYarn.summary', { shades: count, skeins })}</p>}
      {toAdd.length > 0 && <button type="button" onClick={addChart}>{t('myYarn.addChart')}</button>}
      {count === 0 && <p className="ql-caption">{t('myYarn.empty')}</p>}
      {shown.map((g) => (
        <section key={g.title} aria-label={g.title}>
          <h3 className="ql-panel__subtitle">{g.title}</h3>
          <ul className="ql-myyarn__rows">
            {[...g.rows].sort((a, b) => a.name.localeCompare(b.name)).map((r) => <StashRow key={r.entry.id} ctl={ctl} t={t} row={r} onLots={onLots} onChange={onChange} />)}
          </ul>
        </section>
      ))}
    </>
  );
}

function StashRow({ ctl, t, row, onLots, onChange }: { ctl: EditorController; t: T; row: RowInfo; onLots: (id: string) => void; onChange: (e: OwnStashEntry) => void }) {
  const [menuOpen, setMenuOpen] = useState(false);
  const [lotsOpen, setLotsOpen] = useState(false);
  const stash = stashOf(ctl);
  const { entry, name } = row;
  const byGrams = entry.kind === 'own' && entry.beadUnit === 'grams';
  const remove = () => {
    const removed = stash.remove(entry.id);
    if (removed) ctl.toast(t('myYarn.removed', { name }), { label: t('editor.action.undo'), run: () => stash.restore(removed.entry, removed.index) });
  };
  const stepDown = () => {
    const removed = stash.stepDown(entry.id);
    if (removed) ctl.toast(t('myYarn.removed', { name }), { label: t('editor.action.undo'), run: () => stash.restore(removed.entry, removed.index) });
  };
  const amount = ownedAmount(t, entry);
  return (
    <li className="ql-myyarn__row">
      <span className="ql-swatch__chip" style={chipStyle(row.rgb)} aria-hidden="true" />
      <span className="ql-myyarn__name">{row.gone ? `${name} · ${t('myYarn.noLongerMade')}` : name}</span>
      {row.number && <span className="ql-shade__code">{row.number}</span>}
      {byGrams ? (
        <span>{amount}</span>
      ) : (
        <span className="ql-myyarn__stepper" role="group" aria-label={t('myYarn.count', { name, count: amount })}>
          <button type="button" aria-label={t('myYarn.fewer', { name })} disabled={!canStepDown(entry)} onClick={stepDown}>−</button>
          <span aria-live="polite">{amount}</span>
          <button type="button" aria-label={t('myYarn.more', { name })} disabled={entry.count === MAX_COUNT} onClick={() => stash.stepUp(entry.id)}>+</button>
        </span>
      )}
      {entry.lots && entry.lots.length > 0 && (
        <>
          <button type="button" aria-expanded={lotsOpen} onClick={() => setLotsOpen(!lotsOpen)}>{t('myYarn.lotsButton', { name })}</button>
          {lotsOpen && (
            <ul aria-label={t('myYarn.lotsButton', { name })}>
              {entry.lots.map((l) => <li key={l.lot}>{t('myYarn.lot', { lot: l.lot, count: l.skeins })}</li>)}
            </ul>
          )}
        </>
      )}
      <button type="button" aria-haspopup="menu" aria-expanded={menuOpen} aria-label={t('myYarn.menu', { name })} onClick={() => setMenuOpen(!menuOpen)}>⋯</button>
      {menuOpen && (
        <div role="menu" aria-label={t('myYarn.menu', { name })} className="ql-myyarn__menu">
          {entry.kind === 'own' && <button type="button" role="menuitem" onClick={() => { setMenuOpen(false); onChange(entry); }}>{t('myYarn.menu.change')}</button>}
          {!byGrams && <button type="button" role="menuitem" onClick={() => { setMenuOpen(false); onLots(entry.id); }}>{t('myYarn.menu.lots')}</button>}
          <button type="button" role="menuitem" onClick={() => { setMenuOpen(false); remove(); }}>{t('myYarn.menu.remove')}</button>
        </div>
      )}
    </li>
  );
}

/** Enter in a text field saves the form (the dialog frame would otherwise take it). */
const enterSaves = (save: () => void) => (ev: React.KeyboardEvent<HTMLFormElement>) => {
  const target = ev.target as HTMLElement;
  if (ev.key !== 'Enter' || ev.nativeEvent.isComposing || !(target instanceof HTMLInputElement) || ['checkbox', 'radio', 'color'].includes(target.type)) return;
  ev.preventDefault();
  ev.stopPropagation();
  save();
};

const hex = (rgb: { r: number; g: number; b: number }) => `#${[rgb.r, rgb.g, rgb.b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
const decimal = (text: string): number => (text.trim() === '' ? NaN : Number(text.trim().replace(',', '.')));

/** A yarn, thread or beads the library does not list; new, or one being changed. */
function OwnForm({ ctl, t, editing, onDone }: { ctl: EditorController; t: T; editing: OwnStashEntry | null; onDone: () => void }) {
  const allowKinds = threadBeadsAllowed(ctl);
  const [kind, setKind] = useState<'yarn' | 'thread' | 'beads'>(editing?.itemKind ?? 'yarn');
  const [name, setName] = useState(editing?.name ?? '');
  const [color, setColor] = useState(hex(editing?.rgb ?? { r: 128, g: 128, b: 128 }));
  const [brand, setBrand] = useState(editing?.brand ?? '');
  const [weight, setWeight] = useState(editing?.weight === undefined ? '' : String(editing.weight));
  const [yards, setYards] = useState(editing?.yardsPerSkein === undefined ? '' : String(editing.yardsPerSkein));
  const [strands, setStrands] = useState(editing?.strands === undefined ? '' : String(editing.strands));
  const [beadSize, setBeadSize] = useState(editing?.beadSize ?? '');
  const [beadFinish, setBeadFinish] = useState(editing?.beadFinish ?? '');
  const [byGrams, setByGrams] = useState(editing?.beadUnit === 'grams');
  const [grams, setGrams] = useState(editing?.weightGrams === undefined ? '' : String(editing.weightGrams));
  const [error, setError] = useState<string | null>(null);
  const kinds = allowKinds ? (['yarn', 'thread', 'beads'] as const) : (['yarn'] as const);

  const save = () => {
    const trimmed = name.trim();
    if (!trimmed || trimmed.length > 80) return setError('myYarn.own.needName');
    const y = decimal(yards);
    if (yards.trim() && !(y > 0 && y <= 100_000)) return setError('myYarn.own.badYards');
    const st = Number(strands);
    if (kind === 'thread' && strands.trim() && !(Number.isInteger(st) && st >= 1 && st <= 12)) return setError('myYarn.own.badStrands');
    const g = decimal(grams);
    const gramsCounted = kind === 'beads' && byGrams;
    if (gramsCounted && !(g > 0 && g <= 100_000)) return setError('myYarn.own.badGrams');
    const rgb = { r: parseInt(color.slice(1, 3), 16), g: parseInt(color.slice(3, 5), 16), b: parseInt(color.slice(5, 7), 16) };
    const entry: OwnStashEntry = { id: editing?.id ?? newOwnId(), kind: 'own', name: trimmed, rgb, count: editing?.count ?? 1 };
    if (editing?.lots && !gramsCounted) entry.lots = editing.lots;
    if (brand.trim()) entry.brand = brand.trim().slice(0, 80);
    if (kind !== 'yarn') entry.itemKind = kind;
    if (weight !== '') entry.weight = Number(weight);
    if (yards.trim()) entry.yardsPerSkein = y;
    if (kind === 'thread' && strands.trim()) entry.strands = st;
    if (kind === 'beads') {
      if (beadSize.trim()) entry.beadSize = beadSize.trim().slice(0, 40);
      if (beadFinish.trim()) entry.beadFinish = beadFinish.trim().slice(0, 40);
      if (gramsCounted) Object.assign(entry, { beadUnit: 'grams', weightGrams: g, count: 1 });
    }
    const stash = stashOf(ctl);
    if (editing) stash.replaceOwn(entry);
    else stash.add(entry);
    onDone();
  };

  return (
    <form className="ql-myyarn__form" aria-label={t('myYarn.own.title')} onKeyDown={enterSaves(save)} onSubmit={(ev) => { ev.preventDefault(); save(); }}>
      <h3 className="ql-panel__subtitle">{t('myYarn.own.title')}</h3>
      {kinds.length > 1 && (
        <fieldset>
          <legend>{t('myYarn.own.kind')}</legend>
          {kinds.map((k) => (
            <label key={k}><input type="radio" name="ql-own-kind" checked={kind === k} onChange={() => setKind(k)} />{t(`myYarn.own.kind.${k}`)}</label>
          ))}
        </fieldset>
      )}
      <label>{t('myYarn.own.name')}<input value={name} maxLength={80} required data-autofocus onChange={(ev) => setName(ev.target.value)} /></label>
      <label>{t('myYarn.own.color')}<input type="color" value={color} onChange={(ev) => setColor(ev.target.value)} /></label>
      <label>{t('myYarn.own.brand')}<input value={brand} maxLength={80} onChange={(ev) => setBrand(ev.target.value)} /></label>
      <label>
        {t('myYarn.own.weight')}
        <select value={weight} onChange={(ev) => setWeight(ev.target.value)}>
          <option value="">{t('myYarn.own.notSure')}</option>
          {[0, 1, 2, 3, 4, 5, 6, 7].map((w) => <option key={w} value={w}>{t(`colorPanel.yarn.weight${w}`)}</option>)}
        </select>
      </label>
      <label>{t('myYarn.own.yards')}<input inputMode="decimal" value={yards} onChange={(ev) => setYards(ev.target.value)} /></label>
      {kind === 'thread' && <label>{t('myYarn.own.strands')}<input inputMode="numeric" value={strands} onChange={(ev) => setStrands(ev.target.value)} /></label>}
      {kind === 'beads' && (
        <>
          <label>{t('myYarn.own.beadSize')}<input value={beadSize} maxLength={40} onChange={(ev) => setBeadSize(ev.target.value)} /></label>
          <label>{t('myYarn.own.beadFinish')}<input value={beadFinish} maxLength={40} onChange={(ev) => setBeadFinish(ev.target.value)} /></label>
          <fieldset>
            <legend>{t('myYarn.own.countedBy')}</legend>
            <label><input type="radio" name="ql-own-unit" checked={!byGrams} onChange={() => setByGrams(false)} />{t('myYarn.own.byCount')}</label>
            <label><input type="radio" name="ql-own-unit" checked={byGrams} onChange={() => setByGrams(true)} />{t('myYarn.own.byGrams')}</label>
          </fieldset>
          {byGrams && <label>{t('myYarn.own.grams')}<input inputMode="decimal" value={grams} onChange={(ev) => setGrams(ev.target.value)} /></label>}
        </>
      )}
      {error && <p className="ql-myyarn__problem" role="alert">{t(error)}</p>}
      <div className="ql-myyarn__buttons">
        <button type="submit">{t('myYarn.own.save')}</button>
        <button type="button" onClick={onDone}>{t('myYarn.own.cancel')}</button>
      </div>
    </form>
  );
}

interface LotRow { lot: string; skeins: string }

/** Lot numbers with their skeins, and the skeins with no lot number. */
function LotsEditor({ ctl, t, entry, name, onDone }: { ctl: EditorController; t: T; entry: StashEntry; name: string; onDone: () => void }) {
  const [rows, setRows] = useState<LotRow[]>(() => {
    const lots = (entry.lots ?? []).map((l) => ({ lot: l.lot, skeins: String(l.skeins) }));
    return lots.length ? lots : [{ lot: '', skeins: '1' }];
  });
  const [unlabelled, setUnlabelled] = useState(String(unlabelledSkeins(entry)));
  const put = (i: number, patch: Partial<LotRow>) => setRows(rows.map((r, j) => (j === i ? { ...r, ...patch } : r)));
  const whole = (text: string) => {
    const n = Math.trunc(Number(text));
    return Number.isFinite(n) ? Math.max(0, Math.min(MAX_COUNT, n)) : 0;
  };
  const save = () => {
    const labelled: StashLot[] = [];
    let rest = whole(unlabelled);
    for (const r of rows) {
      const skeins = whole(r.skeins);
      if (r.lot.trim()) labelled.push({ lot: r.lot, skeins });
      else rest += skeins;
    }
    const stash = stashOf(ctl);
    if (labelled.length === 0 && lotsTotal(entry.lots) === 0) return onDone();
    const before = stash.setLots(entry.id, labelled, rest);
    if (before) ctl.toast(t('myYarn.lots.saved', { name }), { label: t('editor.action.undo'), run: () => stash.replace(before) });
    onDone();
  };
  return (
    <form className="ql-myyarn__form" aria-label={t('myYarn.lots.title', { name })} onKeyDown={enterSaves(save)} onSubmit={(ev) => { ev.preventDefault(); save(); }}>
      <h3 className="ql-panel__subtitle">{t('myYarn.lots.title', { name })}</h3>
      {rows.map((r, i) => (
        <div key={i} className="ql-myyarn__lot" role="group" aria-label={`${i + 1}`}>
          <label>{t('myYarn.lots.lot')}<input value={r.lot} maxLength={MAX_LOT_TEXT} data-autofocus={i === 0 ? true : undefined} onChange={(ev) => put(i, { lot: ev.target.value })} /></label>
          <label>{t('myYarn.lots.skeins')}<input type="number" min={1} max={MAX_COUNT} value={r.skeins} onChange={(ev) => put(i, { skeins: ev.target.value })} /></label>
          <button type="button" aria-label={t('myYarn.lots.removeRow', { n: i + 1 })} onClick={() => setRows(rows.filter((_, j) => j !== i))}>×</button>
        </div>
      ))}
      <button type="button" onClick={() => setRows([...rows, { lot: '', skeins: '1' }])}>{t('myYarn.lots.addRow')}</button>
      <label>{t('myYarn.lots.unlabelled')}<input type="number" min={0} max={MAX_COUNT} value={unlabelled} onChange={(ev) => setUnlabelled(ev.target.value)} /></label>
      <div className="ql-myyarn__buttons">
        <button type="submit">{t('myYarn.own.save')}</button>
        <button type="button" onClick={onDone}>{t('myYarn.own.cancel')}</button>
      </div>
    </form>
  );
}
