// The Pages step of a PDF: thumbnails to choose the chart's pages.
import type { ChartPhotoFlow, FlowState } from './flow';
import type { Words } from './draft';
import type { PageListEntry } from '../pdf';
import { PixelCanvas } from './PixelCanvas';

interface Props { flow: ChartPhotoFlow; state: FlowState; pages: PageListEntry[]; t: Words }

export function PagesStep({ flow, state, pages, t }: Props) {
  const several = state.chosen.length > 1;
  return (
    <div className="ql-chartphoto__pages">
      <h2>{t('chartPhoto.pages.which')}</h2>
      <p aria-live="polite">{several ? t('chartPhoto.pages.willJoin', { n: state.chosen.length }) : t('chartPhoto.pages.tapToAdd')}</p>
      {pages.some((p) => p.kind === 'drawn') && <p>{t('chartPhoto.pages.exact')}</p>}
      <ul className="ql-chartphoto__thumbs">
        {pages.map((page) => {
          const label = `${t('chartPhoto.pages.pageN', { n: page.index + 1 })} · ${t(`chartPhoto.pages.kind.${page.kind}`)}`;
          return (
            <li key={page.index}>
              <button type="button" aria-pressed={state.chosen.includes(page.index)} onClick={() => flow.togglePage(page.index)}>
                <PixelCanvas width={page.thumb.width} height={page.thumb.height} pixels={page.thumb.data} label="" />
                <span>{label}</span>
              </button>
            </li>
          );
        })}
      </ul>
      {pages.length > 1 && (
        <label className="ql-chartphoto__keysame">
          <input type="checkbox" checked={state.keyPage === null} onChange={(e) => flow.setKeyOnSamePage(e.currentTarget.checked)} />
          {t('chartPhoto.pages.keyOnSamePage')}
        </label>
      )}
      {pages.length > 1 && state.keyPage !== null && (
        <fieldset className="ql-chartphoto__keypage">
          <legend>{t('chartPhoto.pages.keyPage')}</legend>
          <ul className="ql-chartphoto__thumbs">
            {pages.map((page) => (
              <li key={page.index}>
                <button type="button" aria-pressed={state.keyPage === page.index} onClick={() => flow.chooseKeyPage(page.index)}>
                  <PixelCanvas width={page.thumb.width} height={page.thumb.height} pixels={page.thumb.data} label="" />
                  <span>{t('chartPhoto.pages.pageN', { n: page.index + 1 })}</span>
                </button>
              </li>
            ))}
          </ul>
        </fieldset>
      )}
      {state.pagesError && <p role="alert">{state.pagesError}</p>}
      {state.updating && <p aria-live="polite">{t('chartPhoto.updating')}</p>}
      <button type="button" className="ql-button ql-button--primary" disabled={state.chosen.length === 0 || state.updating} onClick={() => void flow.pagesNext()}>
        {t(several ? 'chartPhoto.pages.joinAndNext' : 'chartPhoto.next.grid')}
      </button>
    </div>
  );
}
