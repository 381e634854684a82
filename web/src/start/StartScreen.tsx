// The start tab: home with its sections, and the new-chart form of a
// project. It follows the tab's restart counter and the overlays' start
// intent, and names its step for the tab strip.
import { Suspense, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import { HomePage, type HomeExtras } from './HomePage';
import { ContinueBlock } from './RecentTiles';
import { NewChartForm } from './NewChartForm';
import { isProject } from './new-chart';
import { CHART_PHOTO_INTENT, HOME, PATTERN_MAKER_INTENT, PHOTO_SCREEN_INTENTS, type StartStep, type StartSteps } from './steps';
import { patternMakerPlaces } from '../remote-config/readers';
import type { ChartSource } from '../chart-photo/sources';
import { loadEditorStrings } from '../strings';
import { onDemand } from '../core-record/on-demand';
import './start.css';

// The screens a start step opens are chunks of their own, loaded when the step is taken, so the
// home page paints without the pattern maker, photo conversion or the chart reader.
// The pattern maker's and the photo screens' texts are in the editor's table: each waits for it.
// A screen whose chunk (or that table) did not load says so in its place with a way to try again;
// the next time the step is taken it is asked for again.
const PatternMaker = onDemand('patternMaker', () => Promise.all([import('../pattern-maker/PatternMaker'), loadEditorStrings()]).then(([m]) => m.PatternMaker));
const PhotoScreen = onDemand('photoScreen', () => Promise.all([import('../photo-screens/PhotoScreen'), loadEditorStrings()]).then(([m]) => m.PhotoScreen));
const ChartPhotoScreen = onDemand('chartPhoto', () => import('../chart-photo/ChartPhotoScreen').then((m) => m.ChartPhotoScreen));
const pastedChartOrPicture = async (...args: Parameters<typeof import('../chart-photo/pasted').pastedChartOrPicture>) =>
  (await import('../chart-photo/pasted')).pastedChartOrPicture(...args);

export interface StartScreenProps {
  core: Core;
  steps: StartSteps;
  /** The document manager's notice, shown above the start page. */
  notice?: ReactNode;
  extras?: HomeExtras;
}

function stepTitle(core: Core, step: StartStep): string | null {
  if (step.name === 'photo') return core.t(step.portrait ? 'photo.screen.portraitTitle' : 'photo.screen.title');
  if (step.name === 'patternMaker') return core.t('pm.label');
  if (step.name === 'chartPhoto') return core.t('chartPhoto.title');
  return step.name === 'new' ? core.t(`start.card.${step.project}.title`) : null;
}

export function StartScreen({ core, steps, notice, extras }: StartScreenProps) {
  const snapshot = useSyncExternalStore(core.documents.subscribe, core.documents.getSnapshot);
  const tab = snapshot.tabs.find((x) => x.id === snapshot.activeId);
  const tabId = tab?.kind === 'start' ? tab.id : null;
  const restart = tab?.kind === 'start' ? tab.restart : 0;
  const step = useSyncExternalStore(
    (l) => steps.subscribe(l),
    () => (tabId ? steps.get(tabId) : HOME),
  );
  const overlays = useStore(core.overlays);
  const [cardFocus, setCardFocus] = useState(0);
  // Raised on every move between steps: the new step's heading takes the focus.
  const [moves, setMoves] = useState(0);
  const photoPicture = useRef<File | null>(null);
  const patternMakerCard = useRef<string | undefined>(undefined);
  const chartSource = useRef<ChartSource | null>(null);

  // Steps of start tabs that were closed are forgotten.
  useEffect(() => steps.keepOnly(new Set(snapshot.tabs.filter((x) => x.kind === 'start').map((x) => x.id))), [snapshot.tabs, steps]);

  const go = (next: StartStep) => {
    if (!tabId) return;
    steps.set(tabId, next);
    setMoves((n) => n + 1);
    core.documents.setStartStep(tabId, stepTitle(core, next));
  };

  // A start-tab request while it is open brings it back home with the first card focused.
  useEffect(() => {
    if (!tabId || !steps.takeRestart(tabId, restart)) return;
    setCardFocus((n) => n + 1);
    go(HOME);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [restart, tabId]);

  // The start intent is taken once.
  const intent = overlays.startIntent;
  useEffect(() => {
    if (!intent || !tabId) return;
    core.overlays.setStartIntent(null);
    const id = intent.projectId;
    if (isProject(id)) go({ name: 'new', project: id });
    else if (id === CHART_PHOTO_INTENT) {
      // The photo or PDF handed over, if any; else the flow asks for one.
      chartSource.current = steps.chartSources.take();
      go({ name: 'chartPhoto', seq: intent.seq });
    } else if (PHOTO_SCREEN_INTENTS.includes(id)) {
      // The picture pasted or dropped for it, if any, starts the screen.
      const picture = core.pictures.takeWaitingPicture();
      const seq = intent.seq;
      if (picture && id === 'photo') {
        // A pasted or dropped picture of a printed chart may be brought in as a chart instead.
        void pastedChartOrPicture(core, picture).then((answer) => {
          if (answer.kind === 'chart') {
            chartSource.current = answer.source;
            go({ name: 'chartPhoto', seq });
          } else if (answer.kind === 'picture') {
            photoPicture.current = picture;
            go({ name: 'photo', portrait: false, seq });
          }
        });
      } else {
        photoPicture.current = picture;
        go({ name: 'photo', portrait: id === 'portrait-studio', seq });
      }
    } else if (id === PATTERN_MAKER_INTENT || id.startsWith(`${PATTERN_MAKER_INTENT}:`)) {
      // Pictures dropped or pasted while the pattern maker opens are not for it.
      core.pictures.takeWaitingPicture();
      if (patternMakerPlaces(core.remoteConfig.config()).enabled) {
        patternMakerCard.current = id.slice(PATTERN_MAKER_INTENT.length + 1) || undefined;
        go({ name: 'patternMaker', from: step.name === 'patternMaker' ? step.from : step, seq: intent.seq });
      }
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [intent?.seq, tabId]);

  if (!tabId) return null;
  // A chart that could not be opened leaves its tab empty: offer the way back to work there.
  const emptiedByChart = tab?.kind === 'start' && tab.notice?.kind === 'openFailed';
  return (
    <div className="ql-startscreen" data-region="workspace">
      {notice}
      {emptiedByChart && (
        <ContinueBlock
          core={core}
          tabId={tabId}
          recoveredCount={extras?.recoveredCount?.() ?? 0}
          {...(extras?.onRecovered ? { onRecovered: extras.onRecovered } : {})}
        />
      )}
      <Suspense fallback={null}>
        {step.name === 'patternMaker' ? (
          <PatternMaker
            key={`${tabId}:pm`}
            core={core}
            tabId={tabId}
            {...(patternMakerCard.current ? { cardId: patternMakerCard.current } : {})}
            onClose={() => go(step.from)}
          />
        ) : step.name === 'chartPhoto' ? (
          <ChartPhotoScreen key={`${tabId}:chartPhoto:${step.seq}`} core={core} tabId={tabId} source={chartSource.current} onHome={() => go(HOME)} />
        ) : step.name === 'photo' ? (
          <PhotoScreen key={`${tabId}:photo:${step.seq}`} core={core} tabId={tabId} portrait={step.portrait} picture={photoPicture.current} onHome={() => go(HOME)} />
        ) : step.name === 'new' ? (
          <NewChartForm key={`${tabId}:${step.project}`} core={core} project={step.project} tabId={tabId} moves={moves} onHome={() => go(HOME)} />
        ) : (
          <HomePage
            core={core}
            tabId={tabId}
            section={step.section}
            {...(step.templateId ? { templateId: step.templateId } : {})}
            go={go}
            cardFocus={cardFocus}
            moves={moves}
            {...(extras ? { extras } : {})}
          />
        )}
      </Suspense>
    </div>
  );
}
