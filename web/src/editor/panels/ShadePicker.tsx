/**
 * The shade picker for one colour: search the library by shade name or
 * number, or choose a line and see the closest shades and all of that line's.
 * Choosing a shade links the colour to it and returns to the colour panel.
 */
import { useEffect, useRef, useState } from 'react';
import { paletteEntry, type Pattern } from '../../core';
import { linesByWeight, nearestShades, normalizeShadeCode, searchShades, type ShadeHit, type YarnLibrary, type YarnLine } from '../../yarn';
import type { EditorController } from '../canvas/controller';
import './yarn-layers.css';
import { closeness, closenessOf, libraryOf, linkedShade, linkToShade } from '../yarn-ops';

/** Lines used in the palette first (squares plus one per entry, most first), then the others by weight. */
export function lineChoices(pattern: Pattern, library: YarnLibrary, weight: number | null, squaresOf: (key: number) => number): YarnLine[] {
  const score = new Map<string, number>();
  for (const e of pattern.palette) {
    const id = e.yarn?.lineId;
    if (id && library.findLine(id)) score.set(id, (score.get(id) ?? 0) + 1 + squaresOf(e.key));
  }
  const used = [...score].sort((a, b) => b[1] - a[1]).map(([id]) => library.findLine(id)!);
  const firstUsed = used[0]?.weight;
  const { mine, other } = linesByWeight(weight ?? firstUsed ?? 4, library);
  return [...used, ...[...mine, ...other].filter((l) => !score.has(l.id))];
}

const byMadeThenName = (a: ShadeHit, b: ShadeHit) => Number(a.shade.discontinued) - Number(b.shade.discontinued) || a.shade.name.localeCompare(b.shade.name);

export function ShadePicker({ ctl, colorKey, onDone }: { ctl: EditorController; colorKey: number; onDone: () => void }) {
  const pattern = ctl.doc.pattern;
  const entry = paletteEntry(pattern, colorKey);
  const library = libraryOf(ctl);
  const linked = linkedShade(library, entry?.yarn);
  const yarnWeight = typeof entry?.yarn?.weight === 'number' ? (entry.yarn.weight as number) : null;
  const lines = lineChoices(pattern, library, yarnWeight, (key) => ctl.colorCount(key));
  const [lineId, setLineId] = useState<string>(linked?.line.id ?? lines[0]?.id ?? '');
  const [query, setQuery] = useState('');
  const skein = ctl.store.get().shadePickSkein;
  const searchRef = useRef<HTMLInputElement | null>(null);
  useEffect(() => searchRef.current?.focus(), []);
  if (!entry) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const line = lineId ? library.findLine(lineId) ?? null : null;
  const limits = closenessOf(ctl);
  const weightName = (w: number) => t(`colorPanel.yarn.weight${w}`);
  const inChart = (hit: ShadeHit) => pattern.palette.some((e) => e.key !== colorKey && e.yarn?.lineId === hit.line.id
    && normalizeShadeCode(e.yarn.colorCode) === normalizeShadeCode(hit.shade.code));

  const row = (hit: ShadeHit, tag?: string) => {
    const { shade } = hit;
    const isThis = linked?.line.id === hit.line.id && linked.shade === shade;
    const chip = shade.rgb ? `rgb(${shade.rgb.r}, ${shade.rgb.g}, ${shade.rgb.b})` : undefined;
    return (
      <li key={`${hit.line.id}/${shade.code}/${tag ?? ''}`}>
        <button
          type="button"
          className="ql-shade"
          disabled={!shade.rgb || !ctl.canEdit()}
          title={shade.rgb ? undefined : t('shade.noScreenColor')}
          onClick={() => {
            if (linkToShade(ctl, colorKey, hit.line, shade)) onDone();
          }}
        >
          <span className={`ql-swatch__chip${shade.notSolid ? ' ql-shade__chip--multi' : ''}`} style={chip ? { background: chip } : undefined} aria-hidden="true" />
          <span className="ql-shade__name">{shade.name}</span>
          <span className="ql-shade__code">{shade.codeKind === 'item' ? t('yarn.itemCode', { code: shade.code }) : shade.code}</span>
          {!line && <span className="ql-caption">{hit.line.fullName}</span>}
          {tag && <span className="ql-tag">{tag}</span>}
          {shade.discontinued && <span className="ql-tag">{t('shade.gone')}</span>}
          {shade.notSolid && <span className="ql-tag">{t('shade.multicolor')}</span>}
          {isThis && <span className="ql-tag">{t('shade.thisColor')}</span>}
          {inChart(hit) && <span className="ql-tag">{t('shade.inChart')}</span>}
        </button>
      </li>
    );
  };

  let body;
  if (query.trim() !== '') {
    const hits = searchShades(query, line ? [line] : library.lines, 60);
    body = hits.length
      ? <ul className="ql-choices" aria-label={t('shade.list')}>{hits.map((h) => row(h))}</ul>
      : <p className="ql-caption" role="status">{t('shade.nothing', { query: query.trim() })}</p>;
  } else {
    const closest = nearestShades(skein ?? entry.rgb, line?.id ?? null, yarnWeight ?? line?.weight ?? 4, 3, library);
    const noneClose = closest.every((c) => closeness(c.deltaE, limits) === 'notClose');
    const all = line ? line.shades.map((shade) => ({ line, shade })).sort(byMadeThenName) : [];
    const gone = all.filter((h) => h.shade.discontinued).length;
    body = (
      <>
        <h3 className="ql-panel__subtitle">{skein ? t('shade.closestToSkein') : t('shade.closestTo', { name: entry.name })}</h3>
        {noneClose && <p className="ql-caption">{t('shade.noneClose', { line: line?.fullName ?? t('shade.allLines'), name: entry.name })}</p>}
        <ul className="ql-choices" aria-label={skein ? t('shade.closestToSkein') : t('shade.closestTo', { name: entry.name })}>
          {closest.map((c) => row(c, t(`shade.closest.${closeness(c.deltaE, limits)}`)))}
        </ul>
        {line ? (
          <>
            <h3 className="ql-panel__subtitle">{gone ? t('shade.madeGone', { made: all.length - gone, gone }) : t('shade.all', { count: all.length })}</h3>
            <ul className="ql-choices" aria-label={t('shade.list')}>{all.map((h) => row(h))}</ul>
          </>
        ) : (
          <p className="ql-caption">{t('shade.searchAll')}</p>
        )}
      </>
    );
  }

  return (
    <section className="ql-shadepicker" aria-labelledby="ql-shade-title" onKeyDown={(ev) => {
      if (ev.key !== 'Escape') return;
      ev.preventDefault();
      ev.stopPropagation();
      onDone();
    }}>
      <div className="ql-layers__head">
        <button type="button" onClick={onDone}>{t('shade.back')}</button>
        <h2 id="ql-shade-title" className="ql-panel__title">{t(linked ? 'shade.titleChoose' : 'shade.titleMatch', { name: entry.name })}</h2>
      </div>
      <label>
        {t('shade.search')}
        <input ref={searchRef} type="search" value={query} onChange={(ev) => setQuery(ev.target.value)} />
      </label>
      <label>
        {t('shade.line')}
        <select value={lineId} onChange={(ev) => setLineId(ev.target.value)}>
          {lines.map((l) => <option key={l.id} value={l.id}>{t('shade.lineOption', { line: l.fullName, weight: weightName(l.weight) })}</option>)}
          <option value="">{t('shade.allLines')}</option>
        </select>
      </label>
      {body}
      <p className="ql-caption">{t('colorPanel.yarn.approximate')}</p>
    </section>
  );
}
