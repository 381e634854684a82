// The three questions of the overlays store and the "not in this build" note.
import { useState } from 'react';
import { useOverlayContext } from './context';
import { stripMnemonic } from '../strings';
import { DialogFrame } from './DialogFrame';
import type { DialogViewProps } from './dialog-views';
import type { DialogRecord, SaveChangesItem } from './store';

function answerer<T extends string>(dialog: DialogRecord, close: () => void): (answer: T) => void {
  return (answer) => {
    (dialog.resolve as ((a: T) => void) | undefined)?.(answer);
    close();
  };
}

export function CloseUnsavedDialog({ dialog, close }: DialogViewProps) {
  const { t } = useOverlayContext();
  const answer = answerer<'saveElsewhere' | 'close' | 'cancel'>(dialog, close);
  return (
    <DialogFrame
      kind="closeUnsaved"
      alert
      fit
      title={t('dialog.closeUnsaved.title', { name: String(dialog.name ?? '') })}
      onClose={() => answer('cancel')}
      buttons={
        <>
          <button type="button" className="ql-button ql-button--primary" data-autofocus onClick={() => answer('saveElsewhere')}>
            {t('dialog.closeUnsaved.saveElsewhere')}
          </button>
          <button type="button" className="ql-button" onClick={() => answer('close')}>
            {t('dialog.closeUnsaved.closeAnyway')}
          </button>
          <button type="button" className="ql-button" onClick={() => answer('cancel')}>
            {t('action.cancel')}
          </button>
        </>
      }
    />
  );
}

export const SAVE_CHANGES_LISTED = 5;

export function SaveChangesDialog({ dialog, close }: DialogViewProps) {
  const { t, platform } = useOverlayContext();
  const items = (Array.isArray(dialog.items) ? dialog.items : []) as SaveChangesItem[];
  const answer = answerer<'save' | 'discard' | 'cancel'>(dialog, close);
  const many = items.length > 1;
  const one = items[0];
  let title: string;
  let body: string;
  if (many || !one) {
    title = t('dialog.saveChanges.title.many', { count: items.length });
    body = t('dialog.saveChanges.body.many');
  } else {
    title = t(one.isNew ? 'dialog.saveChanges.title.new' : 'dialog.saveChanges.title.changed', { name: one.name });
    body = t(one.isNew ? 'dialog.saveChanges.body.new' : 'dialog.saveChanges.body.changed');
    if (typeof one.pieces === 'number') body = `${t('dialog.saveChanges.garment', { count: one.pieces })} ${body}`;
  }
  const save = (
    <button key="save" type="button" className="ql-button ql-button--primary" data-autofocus onClick={() => answer('save')}>
      {t(many ? 'dialog.saveChanges.saveAll' : 'dialog.saveChanges.save')}
    </button>
  );
  const dontSave = (
    <button key="discard" type="button" className="ql-button" onClick={() => answer('discard')}>
      {t('dialog.saveChanges.dontSave')}
    </button>
  );
  const cancel = (
    <button key="cancel" type="button" className="ql-button" onClick={() => answer('cancel')}>
      {t('action.cancel')}
    </button>
  );
  const rest = items.length - SAVE_CHANGES_LISTED;
  return (
    <DialogFrame
      kind="saveChanges"
      alert
      fit
      title={title}
      description={body}
      onClose={() => answer('cancel')}
      // macOS puts "Don't save" alone at the start; elsewhere Save, Don't save, Cancel.
      startButtons={platform === 'macos' ? dontSave : undefined}
      buttons={platform === 'macos' ? [cancel, save] : [save, dontSave, cancel]}
    >
      {many && (
        <ul className="ql-dialog__list">
          {items.slice(0, SAVE_CHANGES_LISTED).map((item) => (
            <li key={item.id}>
              <span className="ql-dialog__list-name">{item.name}</span>{' '}
              <span className="ql-dialog__list-tag">
                {typeof item.pieces === 'number' ? `${t('dialog.saveChanges.tag.pieces', { count: item.pieces })} · ` : ''}
                {t(item.isNew ? 'dialog.saveChanges.tag.new' : 'dialog.saveChanges.tag.changed')}
              </span>
            </li>
          ))}
          {rest > 0 && <li className="ql-dialog__list-more">{t('dialog.saveChanges.more', { count: rest })}</li>}
        </ul>
      )}
    </DialogFrame>
  );
}

export function ChartPhotoQuestionDialog({ dialog, close }: DialogViewProps) {
  const { t } = useOverlayContext();
  const answer = answerer<'chart' | 'picture' | 'cancel'>(dialog, close);
  const [choice, setChoice] = useState<'chart' | 'picture'>('chart');
  const tile = (value: 'chart' | 'picture', label: string, desc: string) => (
    <label className={`ql-radio-tile${choice === value ? ' ql-radio-tile--on' : ''}`}>
      <input
        type="radio"
        name="chartPhotoQuestion"
        value={value}
        checked={choice === value}
        onChange={() => setChoice(value)}
        data-autofocus={value === 'chart' ? '' : undefined}
      />
      <span className="ql-radio-tile__label">{label}</span>
      <span className="ql-radio-tile__desc">{desc}</span>
      {value === 'chart' && choice === 'chart' && (
        <span className="ql-radio-tile__note">{t('chartPhoto.question.looksLikeChart')}</span>
      )}
    </label>
  );
  return (
    <DialogFrame
      kind="chartPhotoQuestion"
      title={t('chartPhoto.question.title')}
      description={String(dialog.fileName ?? '')}
      onClose={() => answer('cancel')}
      buttons={
        <button type="button" className="ql-button ql-button--primary" onClick={() => answer(choice)}>
          {t('chartPhoto.question.continue')}
        </button>
      }
    >
      <div role="radiogroup" aria-label={t('chartPhoto.question.title')} className="ql-radio-tiles">
        {tile('chart', t('chartPhoto.question.asChart'), t('chartPhoto.question.asChartDesc'))}
        {tile('picture', t('chartPhoto.question.asPicture'), t('chartPhoto.question.asPictureDesc'))}
      </div>
      <p className="ql-dialog__note">{t('chartPhoto.rights')}</p>
      <p className="ql-dialog__note">{t('chartPhoto.offline')}</p>
    </DialogFrame>
  );
}

export const COMING_SOON_FEATURES = ['photo', 'instructions', 'progress', 'print'] as const;

export function ComingSoonDialog({ dialog, close }: DialogViewProps) {
  const core = useOverlayContext();
  const { t } = core;
  const feature = COMING_SOON_FEATURES.find((f) => f === dialog.feature) ?? 'photo';
  // The primary button offers what this build can already do instead.
  const instead =
    feature === 'print'
      ? core.registry.get('file.savePicture')
      : feature === 'progress'
        ? core.registry.get('file.openPdf')
        : undefined;
  const insteadLabel =
    feature === 'print' ? stripMnemonic(t('cmd.savePicture')).text : t('shell.comingSoon.progress.openPdf');
  return (
    <DialogFrame
      kind="comingSoon"
      fit
      closeOnBackdrop
      title={t(feature === 'progress' ? 'shell.comingSoon.progress.title' : 'shell.comingSoon.title')}
      description={t(`shell.comingSoon.${feature}`)}
      onClose={close}
      buttons={
        <>
          {instead && (
            <button
              type="button"
              className="ql-button ql-button--primary"
              onClick={() => {
                close();
                void core.registry.execute(instead.id);
              }}
            >
              {insteadLabel}
            </button>
          )}
          <button type="button" className="ql-button" data-autofocus={instead ? undefined : ''} onClick={close}>
            {t('action.close')}
          </button>
        </>
      }
    />
  );
}
