/**
 * The piece bar above a garment's chart: one tab per piece, the active one
 * selected, with buttons for the previous and next piece. Arrow keys, Home
 * and End move between the pieces that can be shown; a piece that could not
 * be read is listed but cannot be picked.
 */
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useRef, type KeyboardEvent } from 'react';
import { steppedPiece } from '../commands';
import './piece-bar.css';

export interface PieceBarPiece {
  key: string;
  name: string;
  /** False for a piece kept unread. */
  loaded: boolean;
}

export interface PieceBarProps {
  pieces: readonly PieceBarPiece[];
  active: string;
  t: (key: string, vars?: Record<string, string | number>) => string;
  onSelect: (key: string) => void;
}

export function PieceBar({ pieces, active, t, onSelect }: PieceBarProps) {
  const list = useRef<HTMLDivElement>(null);
  const loaded = pieces.filter((p) => p.loaded);
  const select = (key: string | null, focus: boolean) => {
    if (!key) return;
    onSelect(key);
    if (focus) list.current?.querySelector<HTMLElement>(`[data-piece="${CSS.escape(key)}"]`)?.focus();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const byKey: Record<string, () => string | null> = {
      ArrowLeft: () => steppedPiece(pieces, active, -1),
      ArrowRight: () => steppedPiece(pieces, active, 1),
      Home: () => loaded[0]?.key ?? null,
      End: () => loaded.at(-1)?.key ?? null,
    };
    const target = byKey[event.key];
    if (!target || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    select(target(), true);
  };
  const canStep = loaded.length > 1;
  const stepButton = (by: 1 | -1) => {
    const label = t(by < 0 ? 'pm.pieces.prev' : 'pm.pieces.next');
    const Chevron = by < 0 ? ChevronLeft : ChevronRight;
    return (
      <button type="button" className="ql-piece-bar__step" aria-label={label} title={label} disabled={!canStep} onClick={() => select(steppedPiece(pieces, active, by), false)}>
        <Chevron size={16} aria-hidden="true" />
      </button>
    );
  };
  const index = loaded.findIndex((p) => p.key === active);
  return (
    <nav className="ql-piece-bar" aria-label={t('pm.pieces.bar')}>
      {stepButton(-1)}
      <div className="ql-piece-bar__list" role="tablist" aria-label={t('pm.pieces.bar')} ref={list} onKeyDown={onKeyDown}>
        {pieces.map((piece) => {
          const selected = piece.key === active;
          return (
            <button
              key={piece.key}
              type="button"
              role="tab"
              data-piece={piece.key}
              className="ql-piece-bar__piece"
              aria-selected={selected}
              aria-disabled={!piece.loaded || undefined}
              tabIndex={selected ? 0 : -1}
              onClick={() => piece.loaded && select(piece.key, false)}
            >
              {piece.loaded ? piece.name : t('pm.pieces.damaged', { name: piece.name })}
            </button>
          );
        })}
      </div>
      <span className="ql-piece-bar__count" aria-hidden="true">
        {index >= 0 ? t('pm.pieces.count', { index: index + 1, count: loaded.length }) : ''}
      </span>
      {stepButton(1)}
    </nav>
  );
}
