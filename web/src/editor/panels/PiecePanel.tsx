/**
 * The side panel's floating-piece view: the piece's name and state, how to
 * move it, its turns and flips, its angle, what falls off the chart, and
 * placing or cancelling it.
 */
import { useEffect, useState } from 'react';
import { formatShortcut, shortcutFor, type CommandRecord } from '../../commands';
import type { EditorController } from '../canvas/controller';
import { PIECE_ANGLE, pieceFacts, typeAngle } from './piece-facts';
import { useDocumentRevision, useUiState } from '../react-bindings';
import { platformWord } from './ToolRail';
import { setPieceAngle } from '../tools/pieces';
import { usePieceTick } from '../canvas/piece-tick';
import './option-panels.css';

export interface PiecePanelProps {
  ctl: EditorController;
  run: (id: string, args?: Record<string, unknown>) => void;
  enabled: (id: string) => boolean;
  commandOf: (id: string) => CommandRecord | undefined;
}

const TRANSFORMS = [
  { command: 'edit.rotateLeft', labelKey: 'opt.sel.rotateLeft' },
  { command: 'edit.rotateRight', labelKey: 'opt.sel.rotateRight' },
  { command: 'edit.flipH', labelKey: 'opt.sel.flipH' },
  { command: 'edit.flipV', labelKey: 'opt.sel.flipV' },
] as const;

export function PiecePanel({ ctl, run, enabled, commandOf }: PiecePanelProps) {
  useDocumentRevision(ctl.doc);
  useUiState(ctl.store, (s) => s.floating);
  // The piece floats over the chart without changing it: its moves and turns come with the view's.
  usePieceTick(ctl);
  const facts = pieceFacts(ctl);
  const [typed, setTyped] = useState<string | null>(null);
  const angle = facts?.angle ?? 0;
  useEffect(() => setTyped(null), [angle]);
  if (!facts) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const craft = ctl.doc.pattern.craft;
  const platform = platformWord(ctl.props.platform);
  const tip = (command: string, label: string) => {
    const record = commandOf(command);
    const shortcut = record ? shortcutFor(record, platform) : undefined;
    return shortcut ? t('opt.piece.tip', { label, shortcut: formatShortcut(shortcut, platform) }) : label;
  };
  const commitAngle = (text: string) => {
    typeAngle(ctl, text);
    setTyped(null);
  };
  const canEdit = ctl.canEdit();
  return (
    <section className="ql-opt ql-piecepanel" aria-labelledby="ql-piece-title">
      <h2 id="ql-piece-title" className="ql-panel__title">{facts.name}</h2>
      <p className="ql-caption">{t(facts.reopened ? 'opt.piece.metaReopened' : 'opt.piece.metaNew')}</p>
      <p className="ql-caption">{t(facts.reopened ? 'opt.piece.helpReopened' : 'opt.piece.help', { cell: t(`noun.cell.${craft}`) })}</p>
      <div className="ql-selpanel__grid">
        {enabled('chart.shade') && (
          <button type="button" className="ql-opt__action" onClick={() => run('chart.shade')}>{t('opt.sel.enhance')}</button>
        )}
        {TRANSFORMS.map((a) => {
          const label = t(a.labelKey);
          return (
            <button key={a.command} type="button" className="ql-opt__action" title={tip(a.command, label)} disabled={!enabled(a.command)} onClick={() => run(a.command)}>
              {label}
            </button>
          );
        })}
      </div>
      <div className="ql-opt__field">
        <label className="ql-opt__label" htmlFor="ql-piece-angle">{t('opt.piece.angle')}</label>
        <div className="ql-opt__row">
          <input
            id="ql-piece-angle"
            type="number"
            min={PIECE_ANGLE.min}
            max={PIECE_ANGLE.max}
            step={1}
            disabled={!canEdit}
            value={typed ?? String(angle)}
            onChange={(ev) => setTyped(ev.target.value)}
            onBlur={(ev) => commitAngle(ev.target.value)}
            onKeyDown={(ev) => {
              // The field's keys stay its own: Enter sets the angle, Escape gives the typing up.
              ev.stopPropagation();
              if (ev.key === 'Enter') commitAngle(ev.currentTarget.value);
              else if (ev.key === 'Escape') setTyped(null);
            }}
          />
          <span aria-hidden="true">°</span>
          <button type="button" disabled={!canEdit || angle === 0} onClick={() => setPieceAngle(ctl, 0)}>{t('opt.piece.resetAngle')}</button>
        </div>
      </div>
      {facts.offChart > 0 && <p className="ql-caption" role="status">{t('opt.piece.offChart', { count: facts.offChart })}</p>}
      <div className="ql-opt__row ql-opt__footer">
        <button type="button" onClick={() => run('edit.escape')}>{t('opt.piece.cancel')}</button>
        <button type="button" className="ql-opt__primary" onClick={() => run('edit.commitFloat')}>
          {t(facts.reopened ? 'opt.piece.done' : 'opt.piece.place')}
        </button>
      </div>
    </section>
  );
}
