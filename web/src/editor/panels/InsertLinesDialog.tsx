/**
 * Inserting rows or columns next to a square: how many, with fewer and more
 * buttons, kept within the room the chart has left.
 */
import { useState } from 'react';
import type { EditorController } from '../canvas/controller';
import { SizeDialogFrame } from './SizeDialogFrame';
import { cancelInsertLine, confirmInsertLine, pendingInsert } from '../tools/chart-size';
import './chart-section.css';

export function InsertLinesDialog({ ctl }: { ctl: EditorController }) {
  const request = pendingInsert(ctl);
  const [text, setText] = useState('1');
  if (!request) return null;
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const kind = request.kind;
  const typed = /^\s*\d{1,7}\s*$/.test(text) ? Number(text) : NaN;
  const count = Number.isNaN(typed) ? NaN : Math.max(1, typed);
  const over = count > request.max;
  const step = (d: number) => setText(String(Math.min(request.max, Math.max(1, (Number.isNaN(count) ? 1 : count) + d))));
  const insert = () => {
    if (!Number.isNaN(count)) confirmInsertLine(ctl, Math.min(count, request.max));
  };
  return (
    <SizeDialogFrame
      title={request.title}
      kind="insertLines"
      onCancel={() => cancelInsertLine(ctl)}
      onConfirm={insert}
      actions={(
        <>
          <button type="button" onClick={() => cancelInsertLine(ctl)}>{t('insertLines.cancel')}</button>
          <button type="button" className="ql-primary" disabled={Number.isNaN(count)} onClick={insert}>{t('insertLines.insert')}</button>
        </>
      )}
    >
      <div className="ql-sizedialog__stepper">
        <button type="button" aria-label={t(`insertLines.fewer.${kind}`)} disabled={!(count > 1)} onClick={() => step(-1)}>−</button>
        <input
          type="number"
          min={1}
          max={request.max}
          step={1}
          value={text}
          data-autofocus
          aria-label={t(`insertLines.count.${kind}`)}
          aria-invalid={Number.isNaN(count) || over ? true : undefined}
          onFocus={(ev) => ev.currentTarget.select()}
          onChange={(ev) => setText(ev.target.value)}
        />
        <button type="button" aria-label={t(`insertLines.more.${kind}`)} disabled={!(count < request.max)} onClick={() => step(1)}>+</button>
      </div>
      {over && <p className="ql-field-error" role="alert">{t(`insertLines.room.${kind}`, { max: request.max })}</p>}
    </SizeDialogFrame>
  );
}
