/**
 * "Work it": which way a graphghan or tapestry chart is worked, asked before
 * anything else while the chart has no direction. The answers are
 * instruction settings, so they may be given while progress is tracked.
 */
import { useRef, useState, type KeyboardEvent } from 'react';
import type { EditorController } from '../canvas/controller';
import { useDocumentRevision } from '../react-bindings';
import { settingsEdit, settingsLabel } from './instructions-view';
import './option-panels.css';

const ASKING_CRAFTS = new Set(['graphghan', 'tapestry']);

/** Whether the chart still needs its direction chosen. */
export function needsWorkDirection(pattern: { craft: string; instructions: { workDirection?: string } }): boolean {
  return ASKING_CRAFTS.has(pattern.craft) && pattern.instructions.workDirection === undefined;
}

type Direction = 'bottomUp' | 'topDown' | 'sideToSide';

/** The settings one answer writes. */
export function workItSettings(direction: Direction, turned?: boolean): Record<string, unknown> {
  if (direction === 'sideToSide') return { workDirection: 'sideToSide', stitchesTurned: turned === true };
  return { workDirection: 'rows', rowNumbering: direction };
}

/** Bricks laid cols × rows: the small preview beside each answer. */
function Bricks({ cols, rows }: { cols: number; rows: number }) {
  const w = 12, h = 6, gap = 1;
  return (
    <svg className="ql-workit__bricks" width={cols * (w + gap) + w / 2} height={rows * (h + gap)} aria-hidden="true">
      {Array.from({ length: rows }, (_, r) => Array.from({ length: cols }, (_, c) => (
        <rect key={`${r}-${c}`} x={c * (w + gap) + (r % 2 ? w / 2 : 0)} y={r * (h + gap)} width={w} height={h} rx={1.5} />
      )))}
    </svg>
  );
}

function Tiles<T extends string>({ label, choices, onChoose }: { label: string; choices: readonly { value: T; label: string; extra?: React.ReactNode }[]; onChoose: (v: T) => void }) {
  const refs = useRef<(HTMLButtonElement | null)[]>([]);
  const [at, setAt] = useState(0);
  const onKeyDown = (ev: KeyboardEvent<HTMLDivElement>) => {
    const step = ev.key === 'ArrowRight' || ev.key === 'ArrowDown' ? 1 : ev.key === 'ArrowLeft' || ev.key === 'ArrowUp' ? -1 : 0;
    if (!step) return;
    ev.preventDefault();
    ev.stopPropagation();
    const next = (at + step + choices.length) % choices.length;
    setAt(next);
    refs.current[next]?.focus();
  };
  return (
    <div role="radiogroup" aria-label={label} className="ql-workit__tiles" onKeyDown={onKeyDown}>
      {choices.map((c, i) => (
        <button
          key={c.value} ref={(el) => { refs.current[i] = el; }} type="button" role="radio" aria-checked={i === at}
          tabIndex={i === at ? 0 : -1} className="ql-workit__tile" onFocus={() => setAt(i)} onClick={() => onChoose(c.value)}
        >
          {c.extra}
          <span>{c.label}</span>
        </button>
      ))}
    </div>
  );
}

export function WorkIt({ ctl }: { ctl: EditorController }) {
  useDocumentRevision(ctl.doc);
  const [sideToSide, setSideToSide] = useState(false);
  const t = (key: string) => ctl.t(key);
  const pattern = ctl.doc.pattern;
  if (!needsWorkDirection(pattern)) return null;
  const readOnly = ctl.props.readOnly === true || ctl.doc.readOnly;
  const answer = (settings: Record<string, unknown>) => {
    if (readOnly) return;
    ctl.perform(settingsEdit(settings), settingsLabel(settings), { allowWhileTracking: true });
  };
  return (
    <section className="ql-workit" aria-label={t('workIt.title')} data-panel="work-it">
      {!sideToSide ? (
        <>
          <h3 className="ql-workit__question">{t('workIt.question')}</h3>
          <p className="ql-caption">{t('workIt.hint')}</p>
          <Tiles<Direction>
            label={t('workIt.question')}
            choices={(['bottomUp', 'topDown', 'sideToSide'] as const).map((v) => ({ value: v, label: t(`workIt.${v}`) }))}
            onChoose={(v) => (v === 'sideToSide' ? setSideToSide(true) : answer(workItSettings(v)))}
          />
          <p className="ql-caption">{t('workIt.sideNote')}</p>
        </>
      ) : (
        <>
          <h3 className="ql-workit__question">{t('workIt.turnedQuestion')}</h3>
          <Tiles<'yes' | 'no'>
            label={t('workIt.turnedQuestion')}
            choices={[
              { value: 'yes', label: t('workIt.turnedYes'), extra: <><Bricks cols={4} rows={2} /><em className="ql-workit__badge">{t('workIt.recommended')}</em></> },
              { value: 'no', label: t('workIt.turnedNo'), extra: <Bricks cols={3} rows={3} /> },
            ]}
            onChoose={(v) => answer(workItSettings('sideToSide', v === 'yes'))}
          />
        </>
      )}
    </section>
  );
}
