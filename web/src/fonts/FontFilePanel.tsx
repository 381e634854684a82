// The font list's panel for one of the user's font files or a font a chart
// carried in: whether charts take it along, what it says about its copyright
// and licence, and, for the user's own files, removing it.
import { useEffect, useId, useState } from 'react';
import { sharingClass, type LicenceFacts } from './fontFile';
import type { CarriedFontListing, UserFontRecord } from './userFontRecords';
import './fontFilePanel.css';

export type PanelFont = { kind: 'library'; record: UserFontRecord } | { kind: 'carried'; listing: CarriedFontListing };

export interface FontFilePanelProps {
  font: PanelFont;
  t: (key: string, vars?: Record<string, string | number>) => string;
  alphabetAllowed: boolean;
  /** The full licence text: the one the font came with, else the shipped one. */
  licenceText(licence: LicenceFacts): Promise<string>;
  onShareChange(on: boolean): void;
  onRemove(): void;
}

function LicenceText({ licence, load }: { licence: LicenceFacts; load: (licence: LicenceFacts) => Promise<string> }) {
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    load(licence).then(
      (loaded) => live && setText(loaded),
      () => live && setText(''),
    );
    return () => {
      live = false;
    };
  }, [licence, load]);
  return <pre className="ql-font-file__licence-text" tabIndex={0}>{text ?? '…'}</pre>;
}

export function FontFilePanel({ font, t, alphabetAllowed, licenceText, onShareChange, onRemove }: FontFilePanelProps) {
  const ids = useId();
  const [showText, setShowText] = useState(false);
  const licence = font.kind === 'library' ? font.record.licence : font.listing.licence;
  const record = font.kind === 'library' ? font.record : null;
  const kind = record ? sharingClass(record.embedding, record.licence) : null;
  const stated = Boolean(licence.copyright || licence.description || licence.url);
  const hasText = Boolean(licence.text || licence.id);

  return (
    <section className="ql-font-file" aria-labelledby={`${ids}-about`}>
      {kind === 'optIn' && record && (
        <div className="ql-font-file__share">
          <label>
            <input
              type="checkbox"
              role="switch"
              checked={record.shareInCharts === true}
              aria-describedby={`${ids}-share-hint`}
              onChange={(e) => onShareChange(e.currentTarget.checked)}
            />
            {t('font.file.share')}
          </label>
          <p id={`${ids}-share-hint`} className="ql-font-file__hint">
            {t('font.file.shareHint')}
          </p>
        </div>
      )}
      {kind === 'open' && <p className="ql-font-file__note">{t('font.file.sharedOpen')}</p>}
      {kind === 'never' && <p className="ql-font-file__note">{t('font.file.sharedNever')}</p>}

      <h3 id={`${ids}-about`} className="ql-font-file__heading">
        {t('font.file.about')}
      </h3>
      <p className="ql-font-file__hint">{t('font.file.aboutTag')}</p>
      {font.kind === 'carried' && <p>{t('font.file.aboutFromChart')}</p>}
      {record && record.fileName && <p>{t('font.file.aboutFile', { file: record.fileName })}</p>}
      {stated ? (
        <dl className="ql-font-file__facts">
          {licence.copyright && (
            <>
              <dt>{t('font.file.aboutCopyright')}</dt>
              <dd>{licence.copyright}</dd>
            </>
          )}
          {(licence.description || licence.url) && (
            <>
              <dt>{t('font.file.aboutLicence')}</dt>
              {licence.description && <dd>{licence.description}</dd>}
              {licence.url && <dd className="ql-font-file__url">{licence.url}</dd>}
            </>
          )}
        </dl>
      ) : (
        <p>{t('font.file.aboutNone')}</p>
      )}
      {licence.id && <p>{t('font.file.aboutRecognised', { licence: t(`font.licence.${licence.id}`) })}</p>}
      {!alphabetAllowed && <p className="ql-font-file__note">{t('fonts.alphabetNotAllowed')}</p>}
      {hasText && (
        <>
          <button type="button" aria-expanded={showText} aria-controls={`${ids}-text`} onClick={() => setShowText((shown) => !shown)}>
            {t(showText ? 'font.file.aboutHideText' : 'font.file.aboutShowText')}
          </button>
          <div id={`${ids}-text`} hidden={!showText}>
            {showText && <LicenceText licence={licence} load={licenceText} />}
          </div>
        </>
      )}

      {record && (
        <div className="ql-font-file__remove">
          <button type="button" aria-describedby={`${ids}-remove-tag`} onClick={onRemove}>
            {t('font.file.remove')}
          </button>
          <p id={`${ids}-remove-tag`} className="ql-font-file__hint">
            {t('font.file.removeTag')}
          </p>
        </div>
      )}
    </section>
  );
}
