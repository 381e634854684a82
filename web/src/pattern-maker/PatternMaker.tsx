// The pattern maker: four steps on the start tab, from a garment to a made
// pattern opened in a new chart tab.
import { Component, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { Core } from '../core-record/core';
import { draftGarmentAsWorn, type DraftedGarment } from '../garment';
import { makerWebHost } from '../remote-config/build-settings';
import { stashStore } from '../yarn';
import { patternMakerNotice } from '../remote-config/readers';
import { liveChecks, shownErrors, type LiveChecks } from './checks';
import type { CardId } from './entries';
import { ColorsStep } from './ColorsStep';
import { GarmentStep } from './GarmentStep';
import { makePattern } from './make';
import { MeasureStep } from './MeasureStep';
import { ReviewStep } from './ReviewStep';
import { wizardSession } from './session';
import {
  chooseCard, goTo, setAudience, setSize, setStyle, stateEntry, stateTemplate, STEPS, type Change, type PatternMakerState, type StepId,
} from './state';
import { audienceName, fieldName, fitName, sizeName } from './words';
import type { Audience } from './entries';
import './pattern-maker.css';

export interface PatternMakerProps {
  core: Core;
  tabId: string;
  /** A card the start intent asked for. */
  cardId?: string;
  onClose(): void;
}

const PANTS_DELAY_MS = 150;

/** Option fields whose failures are mended on the colour step. */
const COLOUR_STEP_FIELDS = ['backNeckBand', 'separateCollarLining', 'sleeveBackFaces', 'childPocket', 'smallPockets', 'childClosure'];

function useSession(core: Core) {
  const session = wizardSession(core);
  const state = useSyncExternalStore((l) => session.subscribe(l), () => session.state);
  return { session, state };
}

/** The garment drafted as worn for the colour and review steps; null with its failure. */
function useDraft(state: PatternMakerState | null, checks: LiveChecks | null): { drafted: DraftedGarment | null; failedFields: string[] | null } {
  const key = state && checks && checks.errors.length === 0 && (state.step === 'colors' || state.step === 'review')
    ? JSON.stringify([state.engineId, checks.request, state.colors]) : null;
  return useMemo(() => {
    if (!key || !state || !checks) return { drafted: null, failedFields: null };
    try {
      return { drafted: draftGarmentAsWorn(stateTemplate(state), checks.request, state.colors), failedFields: null };
    } catch (e) {
      const fields = (e as { fields?: unknown }).fields;
      return { drafted: null, failedFields: Array.isArray(fields) ? fields.map(String) : [] };
    }
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
}

class Failure extends Component<{ t: Core['t']; onBack(): void; children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    if (!this.state.failed) return this.props.children;
    const { t, onBack } = this.props;
    return (
      <div className="ql-pm-failure" role="alert">
        <h2>{t('pm.failure.title')}</h2>
        <p>{t('pm.failure.body')}</p>
        <button type="button" className="ql-button" onClick={() => { this.setState({ failed: false }); onBack(); }}>{t('pm.footer.back')}</button>
      </div>
    );
  }
}

function BetaNotice({ core, folded, onFold }: { core: Core; folded: boolean; onFold(): void }) {
  const { t } = core;
  const config = core.remoteConfig.config();
  const notice = patternMakerNotice(config);
  if (!notice.beta) return null;
  const text = (role: 'badge' | 'title' | 'body' | 'gotIt' | 'support') => notice.texts[role] ?? t(`pm.beta.${role}`);
  if (folded) {
    return (
      <button type="button" className="ql-pm-beta ql-pm-beta--folded" onClick={onFold}>
        <span className="ql-badge">{text('badge')}</span> {text('title')}
      </button>
    );
  }
  return (
    <aside className="ql-pm-beta" aria-label={text('title')}>
      <span className="ql-badge">{text('badge')}</span>
      <strong>{text('title')}</strong>
      <p>{text('body')}</p>
      <button type="button" className="ql-button" onClick={onFold}>{text('gotIt')}</button>
      <button type="button" className="ql-button ql-button--link" onClick={() => void core.services.shell.openUrl(`https://${makerWebHost()}/contact`)}>{text('support')}</button>
    </aside>
  );
}

export function PatternMaker({ core, tabId, cardId, onClose }: PatternMakerProps) {
  const { t } = core;
  const { session, state } = useSession(core);
  // The maker's own yarn, for the picker's "Yarn I have".
  const stash = useMemo(() => stashStore(core.services, core.log), [core.services, core.log]);
  const owned = useSyncExternalStore((l) => stash.subscribe(l), () => stash.get());
  const titleRef = useRef<HTMLHeadingElement | null>(null);
  const [making, setMaking] = useState(false);
  const [folded, setFolded] = useState(session.betaFolded || (typeof window !== 'undefined' && window.innerHeight <= 760));
  const metric = core.settings.get().editor.units === 'metric';

  useEffect(() => {
    session.open(metric, cardId);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cardId]);
  useEffect(() => {
    titleRef.current?.focus();
  }, [state?.step]);
  // Pictures dropped or pasted while the wizard is open are not for it: it takes them and lets them go.
  useEffect(() => core.pictures.claim({ inDialog: false, takesPaste: true, take: () => undefined }), [core]);

  // Lounge pants check their measurements 150 ms after the last change; Next waits meanwhile.
  const delayed = !!state && state.step === 'measure' && stateEntry(state).cardId === 'pants';
  const [settled, setSettled] = useState(state);
  useEffect(() => {
    if (!delayed) return undefined;
    const timer = setTimeout(() => setSettled(state), PANTS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [state, delayed]);
  const checked = delayed && settled && settled.engineId === state?.engineId ? settled : state;
  const pending = delayed && checked !== state;
  const checks = useMemo(() => (checked ? liveChecks(checked, session.pictures) : null), [checked, session]);
  const { drafted, failedFields } = useDraft(state, checks);
  if (!state || !checks) return <p className="ql-pm-empty">{t('pm.garment.none')}</p>;

  const entry = stateEntry(state);
  const template = stateTemplate(state);
  const noun = t(`pm.garment.${entry.key}.noun`);
  const update = (next: PatternMakerState) => session.set(next);
  const withUndo = (change: Change, message: string) => {
    session.set(change.state);
    if (change.undo) {
      const previous = change.undo;
      core.overlays.showToast({ message, action: { label: t('pm.measure.undo'), run: () => session.set(previous) } });
    }
  };
  const change = (kind: 'audience' | 'style' | 'size', value: string) => {
    if (kind === 'size') withUndo(setSize(state, value), t('pm.measure.resetSize', { size: sizeName(t, entry, value) }));
    else if (kind === 'audience') withUndo(setAudience(state, value as Audience), t('pm.measure.resetAudience', { audience: audienceName(t, value) }));
    else withUndo(setStyle(state, value), '');
  };
  const go = (step: StepId) => update(goTo(state, step));

  // The footer's note and whether its primary button goes on.
  const errors = checks.errors;
  const blocking = shownErrors(state, errors)[0] ?? errors[0];
  const gauge = state.gaugeMode === 'swatch' && checks.request.gauge ? checks.request.gauge : template.defaultGauge;
  const perUnit = state.unit === 'cm' ? gauge.stitchesPer4in / 10.16 : gauge.stitchesPer4in / 4;
  const measureNote = blocking
    ? state.gaugeMode === 'swatch' && blocking.fields.includes('gauge') ? t('pm.footer.swatchNote') : t('pm.footer.checkField', { field: fieldName(t, blocking.fields[0] ?? 'gauge').toLowerCase() })
    : t('pm.footer.measureNote', { size: sizeName(t, entry, state.size), fit: fitName(t, entry, state.fit), stitches: perUnit.toFixed(1), unit: t(state.unit === 'cm' ? 'pm.unit.cmWord' : 'pm.unit.inWord') });
  const draftBad = (state.step === 'colors' || state.step === 'review') && (errors.length > 0 || !drafted);
  const bannerShown = state.step !== 'garment' && (draftBad || (state.step !== 'measure' && checks.stale));

  const make = async () => {
    if (session.making) return;
    session.making = true;
    const slow = setTimeout(() => setMaking(true), 300);
    try {
      const settings = core.settings.get();
      const answer = await makePattern(template, checks.request, state.colors, {
        terms: settings.editor.terms, units: settings.editor.units,
        garmentName: t(`pm.garment.${entry.cardId}.name`),
        unexpected: t('pm.review.failedUnexpected'), tooManyPieces: t('pm.finish.tooMany'),
        createChart: (request) => core.documents.createChart(request, tabId),
        recordTile: (garmentId, size) => core.settings.update((s) => ({ ...s, tiles: { ...s.tiles, [`patternMaker.${garmentId}`]: { sizeId: size, usedAt: Date.now() } } })),
        newId: () => crypto.randomUUID(),
      });
      if (answer.ok) {
        const charts = answer.chartNames.length - answer.bustCharts;
        core.overlays.showToast({
          kind: 'success', durationMs: 8000,
          // The new tab shows a garment piece, so its finished view is there to open.
          action: { label: t('pm.finish.seeFinished'), run: () => core.overlays.setFinishedGarment(true) },
          message: answer.bustCharts > 0
            ? t('pm.finish.readyBust', { pieces: answer.pieceCount, charts, bust: answer.bustCharts })
            : t('pm.finish.ready', { pieces: answer.pieceCount, charts }),
        });
      } else if (answer.reason === 'draft') {
        update({ ...state, step: 'measure', flagged: answer.fields });
        core.overlays.showToast({ kind: 'error', message: answer.fields.length > 0 ? t('pm.review.failedUnexpected') : answer.message });
      } else {
        core.overlays.showToast({ kind: 'error', message: t('pm.finish.partial', { made: answer.made }) });
      }
    } catch {
      update({ ...state, step: 'measure' });
      core.overlays.showToast({ kind: 'error', message: t('pm.review.failedUnexpected') });
    } finally {
      clearTimeout(slow);
      session.making = false;
      setMaking(false);
    }
  };

  const at = STEPS.indexOf(state.step);
  const stepName = (s: StepId) => t(`pm.step.${s}`);
  const context = state.step === 'garment' ? '' : state.step === 'measure' || !checks.finished
    ? (state.step === 'measure' ? t(`pm.garment.${entry.cardId}.name`) : '')
    : t('pm.context', { garment: t(`pm.garment.${entry.cardId}.name`), audience: audienceName(t, entry.audience), size: sizeName(t, entry, state.size), fit: fitName(t, entry, state.fit) });

  let primary: { label: string; disabled: boolean; run(): void };
  if (state.step === 'garment') primary = { label: t('pm.footer.garmentNext'), disabled: !state.cardId, run: () => go('measure') };
  else if (state.step === 'measure') {
    primary = {
      label: t('pm.footer.measureNext'), disabled: pending || shownErrors(state, errors).length > 0 || checks.stale,
      run: () => (errors.length > 0 ? update({ ...state, flagged: [...new Set(errors.flatMap((e) => e.fields))] }) : go('colors')),
    };
  } else if (state.step === 'colors') primary = { label: t('pm.footer.colorsNext'), disabled: errors.length > 0 || !drafted, run: () => go('review') };
  else primary = { label: making ? t('pm.footer.making') : t('pm.footer.make'), disabled: errors.length > 0 || !drafted || making, run: () => void make() };

  const yarn = drafted?.yarn;
  const yarnSummary = yarn
    ? yarn.skeinsAtLeast === yarn.skeinsToBuy
      ? t('pm.colors.yarnSoFarBodySame', { colors: yarn.perColor.length, count: yarn.skeinsToBuy })
      : t('pm.colors.yarnSoFarBody', { colors: yarn.perColor.length, low: yarn.skeinsAtLeast, high: yarn.skeinsToBuy })
    : t('pm.finish.none');

  const fixFields = [...new Set([...(failedFields ?? []), ...errors.flatMap((e) => e.fields)])];
  const beta = <BetaNotice core={core} folded={folded} onFold={() => { session.betaFolded = !folded; setFolded(!folded); }} />;

  return (
    <div className="ql-pm" aria-label={t('pm.label')} role="region">
      <Failure t={t} onBack={() => go('garment')}>
        {state.step !== 'garment' && (
          <nav aria-label={t('pm.steps.label')}>
            <ol className="ql-pm-steps">
              {STEPS.map((s, i) => (
                <li key={s}>
                  {i < at ? (
                    <button type="button" className="ql-button ql-button--link" onClick={() => go(s)}>✓ {t('pm.steps.back', { step: stepName(s) })}</button>
                  ) : i === at ? (
                    <span aria-current="step">{stepName(s)}</span>
                  ) : (
                    <span className="ql-pm-muted">{t('pm.steps.later', { n: i + 1, step: stepName(s) })}</span>
                  )}
                </li>
              ))}
            </ol>
          </nav>
        )}
        {context && <p className="ql-pm-context">{context}</p>}
        <h1 ref={titleRef} tabIndex={-1} className="ql-pm-title">{t(`pm.${state.step}.title`)}</h1>
        <p className="ql-pm-subtitle">{t(`pm.${state.step}.subtitle`, { noun })}</p>
        {state.step === 'garment' && beta}
        {bannerShown && (
          <div className="ql-pm-banner" role="alert">
            <strong>{t('pm.banner.title')}</strong>
            <p>{t('pm.banner.body')}</p>
            <button type="button" className="ql-button" onClick={() => update({ ...state, step: fixFields.some((f) => COLOUR_STEP_FIELDS.includes(f)) ? 'colors' : 'measure', flagged: fixFields })}>
              {t('pm.banner.action')}
            </button>
          </div>
        )}
        {state.step === 'garment' && <GarmentStep t={t} state={state} onChoose={(id: CardId) => update(chooseCard(state, id).state)} />}
        {state.step === 'measure' && <MeasureStep t={t} state={state} checks={checks} update={update} change={change} />}
        {state.step === 'colors' && <ColorsStep t={t} state={state} checks={checks} library={session.yarn()} owned={owned.entries} yarnSummary={yarnSummary} drafted={drafted} update={update} />}
        {state.step === 'review' && <ReviewStep t={t} state={state} drafted={drafted} go={go} />}
        {state.step === 'review' && beta}
        <footer className="ql-pm-footer">
          <button type="button" className="ql-button" onClick={() => (state.step === 'garment' ? onClose() : go(STEPS[at - 1]!))}>
            {state.step === 'garment' ? t('pm.footer.cancel') : t('pm.footer.back')}
          </button>
          <p className="ql-pm-muted" aria-live="polite">
            {state.step === 'garment' ? t('pm.footer.garmentNote') : state.step === 'measure' ? measureNote : state.step === 'colors' ? t('pm.footer.colorsNote') : t('pm.footer.reviewNote')}
          </p>
          <button type="button" className="ql-button ql-button--primary" data-pm-primary disabled={primary.disabled} aria-busy={making || undefined} onClick={primary.run}>
            {making && <span className="ql-spinner" aria-hidden="true" />}
            {primary.label}
          </button>
        </footer>
      </Failure>
    </div>
  );
}

