// The start tab's home: the project cards, the recent strip and the side
// navigation, and the "recent" and "templates" sections.
import { useEffect, useRef, type ReactNode } from 'react';
import type { Core } from '../core-record/core';
import { CARD_PICTURES } from './card-pictures';
import type { ProjectId } from './new-chart';
import { RecentStrip, RecentGrid } from './RecentTiles';
import type { HomeSection, StartStep } from './steps';
import { TemplatesNav, TemplatesSection, useOwnedTemplates } from './templates/TemplatesUi';
import { patternMakerPlaces, storeGraphicsEnabled } from '../remote-config/readers';
import { PATTERN_MAKER_INTENT } from './steps';

export interface HomeExtras {
  /** How many recovery copies wait; no entry without a source. */
  recoveredCount?: () => number;
  onRecovered?: () => void;
}

export interface HomePageProps {
  core: Core;
  tabId: string;
  section: HomeSection;
  /** A template whose sizes the templates section opens with. */
  templateId?: string;
  go(step: StartStep): void;
  /** Raised when the first card should take the focus (the tab was asked for again). */
  cardFocus: number;
  /** Raised on each move between steps or sections. */
  moves: number;
  extras?: HomeExtras;
}

interface Card {
  id: string;
  picture: string;
  titleKey: string;
  descKey: string;
  project?: ProjectId;
}

const CARDS: readonly Card[] = [
  { id: 'crochet', picture: 'crochet', titleKey: 'start.card.crochet.title', descKey: 'start.home.crochet.desc', project: 'crochet' },
  { id: 'knit', picture: 'knit', titleKey: 'start.card.knit.title', descKey: 'start.home.knit.desc', project: 'knit' },
  {
    id: 'crossStitch',
    picture: 'crossstitch',
    titleKey: 'start.card.crossStitch.title',
    descKey: 'start.home.crossStitch.desc',
    project: 'crossStitch',
  },
  { id: 'blank', picture: 'blankgrid', titleKey: 'start.card.blank.title', descKey: 'start.home.blank.desc', project: 'blank' },
  { id: 'portrait', picture: 'portrait', titleKey: 'portrait.tile', descKey: 'portrait.tile.desc' },
];

/** "Back to Home" above the views other than home. */
export function BackCrumb({ t, onHome }: { t: Core['t']; onHome(): void }) {
  return (
    <button type="button" className="ql-start-crumb" onClick={onHome}>
      {t('start.back')}
    </button>
  );
}

export function HomePage({ core, tabId, section, templateId, go, cardFocus, moves, extras }: HomePageProps) {
  const { t } = core;
  const headingRef = useRef<HTMLHeadingElement | null>(null);
  const cardsRef = useRef<HTMLDivElement | null>(null);
  const hasTemplates = useOwnedTemplates(core).length > 0;
  const shown: HomeSection = section === 'templates' && !hasTemplates ? 'home' : section;

  // Moving between sections focuses the new heading; a restart the first card.
  useEffect(() => {
    if (moves > 0 && !core.overlays.isDialogOpen()) headingRef.current?.focus();
  }, [moves, shown, core]);
  useEffect(() => {
    if (cardFocus > 0) cardsRef.current?.querySelector<HTMLElement>('button')?.focus();
  }, [cardFocus]);

  // A printed chart is brought in through its own start intent.
  const bringInChart = () => core.overlays.setStartIntent('chartPhoto');
  // The photo cards open the photo screens in this tab through the start intents.
  const usePhoto = () => core.overlays.setStartIntent('photo');
  const portrait = () => core.overlays.setStartIntent('portrait-studio');
  const recovered = extras?.recoveredCount ? extras.recoveredCount() : 0;
  // The pattern maker's card and side entry, each under its own remote switch.
  const patternMaker = patternMakerPlaces(core.remoteConfig.config());
  const openPatternMaker = () => core.overlays.setStartIntent(PATTERN_MAKER_INTENT);

  const nav = (
    <nav className="ql-shome__nav" aria-label={t('start.nav.label')}>
      <ul>
        <li>
          <button type="button" aria-current={shown === 'home' ? 'page' : undefined} onClick={() => go({ name: 'home', section: 'home' })}>
            {t('start.nav.home')}
          </button>
        </li>
        <li>
          <button type="button" aria-current={shown === 'recent' ? 'page' : undefined} onClick={() => go({ name: 'home', section: 'recent' })}>
            {t('start.nav.recent')}
          </button>
        </li>
        <TemplatesNav core={core} current={shown === 'templates'} go={go} />
        {core.store && (
          <li>
            <button type="button" data-nav="store" onClick={() => void core.registry.execute('app.store', { place: 'patterns' })}>
              {t('start.nav.store')}
            </button>
          </li>
        )}
        {core.store && storeGraphicsEnabled(core.remoteConfig.config()) && (
          <li>
            <button type="button" data-nav="graphicsStore" onClick={() => void core.registry.execute('app.store', { place: 'graphics' })}>
              {t('start.nav.graphicsStore')}
            </button>
          </li>
        )}
        {patternMaker.sideList && (
          <li>
            <button type="button" data-nav="patternMaker" onClick={openPatternMaker}>
              {t('start.nav.patternMaker')}
            </button>
          </li>
        )}
        {recovered > 0 && (
          <li>
            <button type="button" onClick={() => extras?.onRecovered?.()}>
              {t('start.nav.recovered')} <span className="ql-badge">{recovered}</span>
            </button>
          </li>
        )}
      </ul>
      <div className="ql-shome__navfoot">
        <button type="button" onClick={() => void core.documents.openWithPicker(tabId)}>
          {t('start.nav.openFile')}
        </button>
        <button type="button" onClick={bringInChart}>
          {t('chartPhoto.pill')}
        </button>
      </div>
    </nav>
  );

  let body: ReactNode;
  if (shown === 'recent') {
    body = (
      <>
        <BackCrumb t={t} onHome={() => go({ name: 'home', section: 'home' })} />
        <h1 ref={headingRef} tabIndex={-1} className="ql-shome__title">
          {t('start.recentView.title')}
        </h1>
        <RecentGrid core={core} tabId={tabId} />
      </>
    );
  } else if (shown === 'templates') {
    body = (
      <>
        <BackCrumb t={t} onHome={() => go({ name: 'home', section: 'home' })} />
        <h1 ref={headingRef} tabIndex={-1} className="ql-shome__title">
          {t('tpl.row.title')}
        </h1>
        <p className="ql-shome__subtitle">{t('start.templatesView.subtitle')}</p>
        <TemplatesSection key={templateId ?? ''} core={core} tabId={tabId} {...(templateId ? { openId: templateId } : {})} />
      </>
    );
  } else {
    body = (
      <>
        <h1 ref={headingRef} tabIndex={-1} className="ql-shome__title">
          {t('start.title')}
        </h1>
        <p className="ql-shome__subtitle">{t('start.home.subtitle')}</p>
        <div className="ql-shome__cards" ref={cardsRef} role="group" aria-label={t('start.home.cards')}>
          <div className="ql-shome__card ql-shome__card--featured">
            <img src={CARD_PICTURES.fromphoto} alt="" />
            <span className="ql-shome__cardtitle">{t('start.home.photo.title')}</span>
            <span className="ql-shome__carddesc">{t('start.home.photo.desc')}</span>
            <span className="ql-shome__cardactions">
              <button type="button" className="ql-button ql-button--primary" onClick={usePhoto}>
                {t('start.home.usePhoto')}
              </button>
              <button type="button" className="ql-button" onClick={() => void core.registry.execute('file.portraitStudio')}>
                {t('start.home.portrait')}
              </button>
            </span>
          </div>
          {CARDS.map((card) => (
            <button
              key={card.id}
              type="button"
              className="ql-shome__card"
              data-card={card.id}
              onClick={() => (card.project ? go({ name: 'new', project: card.project }) : portrait())}
            >
              <img src={CARD_PICTURES[card.picture]} alt="" />
              <span className="ql-shome__cardtitle">{t(card.titleKey)}</span>
              <span className="ql-shome__carddesc">{t(card.descKey)}</span>
            </button>
          ))}
          {patternMaker.homeCard && (
            <button type="button" className="ql-shome__card" data-card="patternMaker" onClick={openPatternMaker}>
              <img src={CARD_PICTURES.patternmaker} alt="" />
              <span className="ql-shome__cardtitle">{t('pm.home.title')}</span>
              <span className="ql-shome__carddesc">{t('pm.home.desc')}</span>
            </button>
          )}
        </div>
        <RecentStrip core={core} tabId={tabId} onSeeAll={() => go({ name: 'home', section: 'recent' })} />
      </>
    );
  }
  return (
    <div className="ql-shome">
      {nav}
      <div className="ql-shome__main">{body}</div>
    </div>
  );
}
