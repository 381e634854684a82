// The logo field of the brand section: a preview, choose or change, remove,
// and the hint or the file's name and size. Refusals show as a dismissible
// alert and go to the log; nothing is thrown.
import { useEffect, useMemo, useState } from 'react';
import type { Core } from '../core-record/core';
import type { Settings } from '../settings';
import { chooseLogo, decodeInPage, LOGO_FILE, LOGO_MAX_BYTES, megabytes, megabytesOver, type LogoDeps, type LogoRecord, type LogoRejection } from './brand-logo';

type Update = (change: (s: Settings) => Settings) => void;

export interface LogoRowProps {
  core: Core;
  record: LogoRecord | null;
  update: Update;
  /** Decoding of the picked bytes; the page's own by default. */
  decode?: LogoDeps['decode'];
}

/** The preview shows the stored file's bytes as they are. */
function usePreview(core: Core, record: LogoRecord | null): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!record) {
      setUrl(null);
      return;
    }
    let live = true;
    let made: string | null = null;
    core.services.storage.readBytes('config', LOGO_FILE).then(
      (bytes) => {
        if (!live || !bytes || typeof URL.createObjectURL !== 'function') return;
        made = URL.createObjectURL(new Blob([bytes as BlobPart], { type: record.type }));
        setUrl(made);
      },
      () => undefined,
    );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [core, record]);
  return url;
}

export function LogoRow({ core, record, update, decode = decodeInPage }: LogoRowProps) {
  const { t } = core;
  const [refusal, setRefusal] = useState<{ reason: LogoRejection; size?: number } | null>(null);
  const preview = usePreview(core, record);
  const files = core.services.files;
  const deps = useMemo<LogoDeps>(
    () => ({
      pick: () =>
        files.pickImage({
          title: t('brand.logo.choose.title'),
          filterName: t('brand.logo.choose.filter'),
          extensions: ['png', 'svg'],
          allFilesName: t('documents.picker.allFiles'),
        }),
      stat: (path) => files.stat(path),
      read: (path) => files.read(path),
      decode,
      writeBytes: (root, path, bytes) => core.services.storage.writeBytes(root, path, bytes),
    }),
    [core, files, t, decode],
  );

  const choose = async () => {
    const choice = await chooseLogo(deps).catch(() => ({ kind: 'refused' as const, reason: 'other' as const }));
    if (choice.kind === 'cancelled') return;
    if (choice.kind === 'refused') {
      core.log.warn('brand.logo.rejected', { kind: choice.reason });
      setRefusal({ reason: choice.reason, size: 'size' in choice ? choice.size : undefined });
      return;
    }
    setRefusal(null);
    update((s) => ({ ...s, brand: { ...s.brand, logo: choice.logo.record } }));
  };
  const remove = async () => {
    await core.services.storage.remove('config', LOGO_FILE).catch(() => undefined);
    update((s) => ({ ...s, brand: { ...s.brand, logo: null } }));
  };

  const maxMb = Math.round(LOGO_MAX_BYTES / 1_048_576);
  const alert =
    refusal &&
    (refusal.reason === 'tooBig'
      ? t('brand.logo.error.tooBig', { size: megabytesOver(refusal.size ?? 0), max: maxMb })
      : t(`brand.logo.error.${refusal.reason}`));
  return (
    <div className="ql-settings__field ql-logo" role="group" aria-label={t('brand.logo')}>
      <span className="ql-settings__label">{t('brand.logo')}</span>
      <div className="ql-logo__preview">{record && preview ? <img src={preview} alt={record.name} /> : record ? null : t('brand.logo.none')}</div>
      <div className="ql-settings__control">
        <button type="button" className="ql-button" onClick={() => void choose()}>
          {t(record ? 'brand.logo.replace' : 'brand.logo.choose')}
        </button>
        {record && (
          <button type="button" className="ql-button" onClick={() => void remove()}>
            {t('brand.logo.remove')}
          </button>
        )}
      </div>
      <small className="ql-settings__help">
        {record ? t('brand.logo.file', { name: record.name, size: megabytes(record.bytes) }) : t('brand.logo.hint', { max: maxMb })}
      </small>
      {alert && (
        <div className="ql-logo__alert" role="alert">
          <span>{alert}</span>
          <button type="button" className="ql-button" onClick={() => setRefusal(null)}>
            {t('brand.logo.dismiss')}
          </button>
        </div>
      )}
    </div>
  );
}
