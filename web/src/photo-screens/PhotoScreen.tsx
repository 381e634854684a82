// The photo and portrait screens in the start tab: choose a picture, then
// crop, (prepare,) size and colours with a live preview, and "Make my chart".
import { useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { Core } from '../core-record/core';
import { chartLimits, type CraftId } from '../core';
import { nearestNamedColor } from '../editor/palette-naming';
import { MAX_PHOTO_FILE_BYTES, PhotoDecodeError, type PhotoChartResult } from '../photo';
import { configReaders } from '../remote-config';
import { yarnLibrary } from '../yarn/library';
import { readStashSettings } from '../yarn/amounts';
import { stashCandidates } from '../yarn/stash-entries';
import { stashStore, type StashServices } from '../yarn/stash-store';
import { BackCrumb } from '../start/HomePage';
import { RadioGroup } from '../start/RadioGroup';
import { KINDS, formatLength } from '../start/new-chart';
import { EMBROIDERY_EXTENSIONS } from '../imports';
import type { EmbroideryInfo } from '../photo/session-messages';
import { finishedInches, squareWidthInches } from './chart-size';
import { eyeSquares, eyeWarning } from './keep-brush';
import { hasStitches, photoChart } from './make-chart';
import { PhotoFlow, type FaceFinder, type FlowDeps, type SubjectFinder } from './photo-flow';
import { ChartPreview, CropView, PaintCanvas } from './PictureViews';
import { Check, Slider } from './Controls';
import { KeepBrushPanel, LineControls, PickPanel, PicturesPanel, RemovalPanel, SharpenControl, TouchUpPanel } from './ToolPanels';
import { offersBackgroundRemoval } from './run-record';
import { stashColourLimit } from './stash-choice';
import {
  BACKGROUND_COLOURS,
  clampColors,
  initialScreenState,
  MAX_COLORS,
  MIN_COLORS,
  PHOTO_STEPS,
  PORTRAIT_STEPS,
  presetsFor,
  START_CUSTOM,
  usePixelArt,
  WHOLE,
  type BackgroundColour,
  type PhotoScreenState,
  type PhotoStep,
} from './screen-state';
import './photo-screens.css';
import { SOURCE_PHOTO_KEY, sourcePhotoRecord } from './source-photo';

/** The yarn choice's values: "My stash", and each line by its id behind a prefix, so no line id can be taken for the stash. */
const STASH_OPTION = 'stash';
const LINE_OPTION = 'line:';

export const PICTURE_EXTENSIONS: readonly string[] = ['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp'];

export interface PhotoScreenProps {
  core: Core;
  tabId: string;
  portrait: boolean;
  /** A pasted or dropped picture the screen starts with. */
  picture: File | null;
  onHome(): void;
  /** Tests hand in their decoder and engine. */
  flowDeps?: Partial<FlowDeps>;
}

/** The portrait colour counts and the face settings of the remote configuration. */
function configured(core: Core) {
  const config = core.remoteConfig.config();
  const keep = configReaders.keepDetailsSettings(config);
  return {
    portraitColors: { graphghan: configReaders.portraitColorCount(config, 'graphghan'), c2c: configReaders.portraitColorCount(config, 'c2c') },
    faceDetection: keep.faceDetection,
    minFacePercent: keep.minFacePercent,
    manyFaces: keep.manyFaces,
    mostlyProtectedPercent: keep.mostlyProtectedPercent,
    keepSettings: keep as unknown as Record<string, unknown>,
    keepSimplify: keep.defaultSimplify,
    tools: configReaders.pictureTools(config),
  };
}

async function fileBytes(file: File): Promise<Uint8Array> {
  return new Uint8Array(await file.arrayBuffer());
}

export function PhotoScreen({ core, tabId, portrait, picture, onHome, flowDeps }: PhotoScreenProps) {
  const { t } = core;
  // "My stash" reads the user's own yarn; the list loads once and the screen follows its changes.
  const [stash] = useState(() => stashStore((core.services as Partial<StashServices>).storage ? (core.services as StashServices) : null, core.log));
  const [flow] = useState(() => {
    const config = configured(core);
    const stashSettings = readStashSettings(core.remoteConfig.config().flags.stash);
    const faces = (core.services as { face?: FaceFinder }).face ?? null;
    return new PhotoFlow(
      {
        t,
        platform: core.platform,
        log: (event, fields) => core.log.info(event, fields),
        toast: (message) => core.overlays.showToast({ message }),
        faces,
        subject: (core.services as { subject?: SubjectFinder }).subject ?? null,
        findYarnLine: (id) => yarnLibrary().findLine(id),
        stashShades: () => stashCandidates(stash.get().entries, stashSettings, yarnLibrary()),
        ai: (core.services as { ai?: FlowDeps['ai'] }).ai ?? null,
        removalModel: config.tools.removeObjectModel,
        faceDetection: config.faceDetection,
        minFacePercent: config.minFacePercent,
        mostlyProtectedPercent: config.mostlyProtectedPercent,
        keepSettings: config.keepSettings,
        keepSimplify: config.keepSimplify,
        ...flowDeps,
      },
      initialScreenState({ portrait, lastCraft: core.settings.get().lastCraft, portraitColors: config.portraitColors }),
    );
  });
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const [followStash] = useState(() => (listener: () => void) => stash.subscribe(listener));
  const stashEntries = useSyncExternalStore(followStash, () => stash.get().entries);
  useEffect(() => void stash.load(), [stash]);
  // A stash that loads or changes while "My stash" is chosen gives the run its shades.
  useEffect(() => {
    if (flow.getSnapshot().state.useStash) flow.change({});
  }, [flow, stashEntries]);
  const headingRef = useRef<HTMLHeadingElement | null>(null);
  const [making, setMaking] = useState(false);
  const makingRef = useRef(false);
  const steps = portrait ? PORTRAIT_STEPS : PHOTO_STEPS;
  const { state } = snap;

  useEffect(() => () => flow.dispose(), [flow]);
  useEffect(() => headingRef.current?.focus(), []);
  // A picture that opens, and every move between steps, put the focus on the step's controls.
  const stepRef = useRef<HTMLElement | null>(null);
  const ready = snap.phase === 'ready';
  useEffect(() => {
    if (ready) stepRef.current?.focus();
  }, [ready, state.step]);

  // A picture pasted or dropped while one is open joins it; on an error or an empty screen it is the picture.
  const openFile = (file: File) => {
    if (flow.opening || flow.getSnapshot().adding) {
      core.overlays.showToast({ message: t('photo.screen.stillOpening') });
      return;
    }
    // A design on the screen is replaced, not added to.
    const adding = flow.getSnapshot().phase === 'ready' && !flow.getSnapshot().embroidery;
    void fileBytes(file).then((bytes) => (adding ? flow.addPicture(file.name, bytes) : flow.open(file.name, bytes)));
  };

  // The picture the screen was opened with.
  useEffect(() => {
    if (picture) openFile(picture);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Pictures pasted or dropped while the screen is up come here.
  useEffect(() => core.pictures.claim({ inDialog: false, takesPaste: true, take: openFile }));

  /** Picks a picture file; null when none was picked or it was refused. */
  const pick = async (): Promise<{ name: string; bytes: Uint8Array } | null> => {
    const picked = await core.services.files.pickFile({
      title: t('photo.screen.pickerTitle'),
      filterName: t('photo.screen.pickerFilter'),
      extensions: [...PICTURE_EXTENSIONS, ...EMBROIDERY_EXTENSIONS],
      allFilesName: t('photo.screen.allFiles'),
    });
    if (!picked) return null;
    try {
      // A file over the limit is refused before it is read.
      const stat = await core.services.files.stat(picked.path);
      if (stat && stat.size > MAX_PHOTO_FILE_BYTES) {
        flow.refuse(new PhotoDecodeError('tooBigFile'));
        return null;
      }
      return { name: picked.name, bytes: await core.services.files.read(picked.path) };
    } catch (err) {
      flow.refuse(err);
      return null;
    }
  };

  const addPicture = async () => {
    const file = await pick();
    if (file) await flow.addPicture(file.name, file.bytes);
  };

  const choose = async () => {
    const file = await pick();
    if (file) await flow.open(file.name, file.bytes);
  };

  const goStep = (step: PhotoStep) => flow.change({ step });
  const at = steps.indexOf(state.step);

  const make = async () => {
    if (makingRef.current) return;
    makingRef.current = true;
    setMaking(true);
    try {
      const done = await flow.finished();
      if (!done || !hasStitches(done.result)) return;
      const settings = core.settings.get();
      const chart = photoChart({
        state: flow.getSnapshot().state,
        settings: done.settings,
        result: done.result,
        fileName: flow.getSnapshot().name,
        units: settings.editor.units,
        terms: settings.editor.terms,
        t,
        nameOf: (rgb) => t(`colorName.${nearestNamedColor(rgb)}`),
        picked: flow.picked,
        kept: { ...flow.keptDetails(), aspect: keptAspect(flow) },
        stash: flow.stashShades(),
        ...(flow.getSnapshot().embroidery?.notes ? { notes: flow.getSnapshot().embroidery!.notes! } : {}),
      });
      // Smart selection may look at the photo itself: the chart keeps it when the feature is on.
      const shown = flow.getSnapshot().shown;
      if (shown && configReaders.pictureTools(core.remoteConfig.config()).smartSelect) {
        const photo = sourcePhotoRecord(shown, done.settings.crop, done.result.cols, done.result.rows);
        if (photo) chart.pattern.extensions[SOURCE_PHOTO_KEY] = photo;
      }
      const id = await core.documents.createChart(
        { pattern: chart.pattern, baseName: chart.title, numbered: false, initialCommand: (doc) => void doc.execute(chart.command) },
        tabId,
      );
      if (!id) return;
      const craft = chart.pattern.craft;
      core.settings.update((s) => ({ ...s, lastCraft: craft }));
      // A chart with a background colour is offered an outline around what is not background.
      const outline = done.result.colors.some((c) => c.background)
        ? { action: { label: t('photo.screen.readyOutline'), run: () => void core.registry.execute('edit.outline') } }
        : {};
      core.overlays.showToast({ message: t('photo.screen.ready'), kind: 'success', ...outline });
      core.log.info('photo.chart', { craft, cols: done.result.cols, rows: done.result.rows, colors: done.result.colors.length, mode: done.settings.mode });
    } catch (err) {
      core.log.error('photo.chartFailed', { message: err instanceof Error ? err.message.slice(0, 120) : 'unknown' });
      core.overlays.showToast({ message: t('error.unexpected'), kind: 'error' });
    } finally {
      makingRef.current = false;
      setMaking(false);
    }
  };

  const title = t(portrait ? 'photo.screen.portraitTitle' : snap.embroidery ? 'photo.embroidery.title' : 'photo.screen.title');
  let body: ReactNode;
  if (snap.phase === 'empty' || snap.phase === 'error' || (snap.phase === 'opening' && !snap.facts)) {
    body = (
      <div className="ql-photo-choose">
        {snap.phase === 'opening' ? (
          <p role="status">{t('photo.screen.opening')}</p>
        ) : (
          <>
            {snap.error && <p role="alert" className="ql-photo-error">{snap.error}</p>}
            <p>{t('photo.screen.chooseHint')}</p>
            <button type="button" className="ql-button ql-button--primary" onClick={() => void choose()}>
              {t('photo.screen.choose')}
            </button>
          </>
        )}
      </div>
    );
  } else {
    body = (
      <div className="ql-photo-work">
        <nav aria-label={t('photo.screen.steps')} className="ql-photo-steps">
          <ol>
            {steps.map((s, i) => (
              <li key={s}>
                <button type="button" aria-current={s === state.step ? 'step' : undefined} onClick={() => goStep(s)}>
                  {`${i + 1}. ${t(`photo.screen.step.${s}`)}`}
                </button>
              </li>
            ))}
          </ol>
        </nav>
        <section className="ql-photo-controls" aria-label={t(`photo.screen.step.${state.step}`)} tabIndex={-1} ref={stepRef}>
          {snap.error && <p role="alert" className="ql-photo-error">{snap.error}</p>}
          {snap.embroidery && <EmbroideryNotice core={core} info={snap.embroidery} />}
          <StepControls core={core} flow={flow} onAdd={() => void addPicture()} />
          <div className="ql-photo-nav">
            {at > 0 && (
              <button type="button" className="ql-button" onClick={() => goStep(steps[at - 1]!)}>
                {t('photo.screen.back')}
              </button>
            )}
            {at < steps.length - 1 && (
              <button type="button" className="ql-button" onClick={() => goStep(steps[at + 1]!)}>
                {t('photo.screen.next')}
              </button>
            )}
            <button type="button" className="ql-button ql-button--primary" disabled={making || snap.nothingLeft} onClick={() => void make()}>
              {t(making ? 'photo.screen.making' : 'photo.screen.make')}
            </button>
          </div>
        </section>
        <aside className="ql-photo-preview">
          <ChartPreview result={previewResult(snap.preview)} label={t('photo.screen.preview')} />
          <p role="status" className="ql-photo-status">
            {previewStatus(core, snap.preview, snap.nothingLeft, state)}
          </p>
        </aside>
      </div>
    );
  }
  return (
    <div className="ql-photo-screen" data-screen={portrait ? 'portrait' : 'photo'}>
      <BackCrumb t={t} onHome={onHome} />
      <h1 ref={headingRef} tabIndex={-1}>
        {title}
      </h1>
      {body}
    </div>
  );
}

/** The picture's width over height as turned, for the kept strokes' record. */
function keptAspect(flow: PhotoFlow): number {
  const { facts, state } = flow.getSnapshot();
  if (!facts) return 1;
  return state.rotation % 2 ? facts.height / facts.width : facts.width / facts.height;
}

function previewResult(preview: ReturnType<PhotoFlow['getSnapshot']>['preview']): PhotoChartResult | null {
  if (preview.kind === 'done') return preview.result;
  if (preview.kind === 'updating' || preview.kind === 'failed') return preview.previous;
  return null;
}

function previewStatus(core: Core, preview: ReturnType<PhotoFlow['getSnapshot']>['preview'], nothingLeft: boolean, state: PhotoScreenState): string {
  const { t } = core;
  if (preview.kind === 'updating') return t('photo.screen.updating');
  if (preview.kind === 'failed') return t('error.photoUnreadable');
  if (nothingLeft) return t(state.backgroundMethod === 'subject' ? 'photo.screen.nothingLeftSubject' : 'photo.screen.nothingLeft');
  return '';
}

const cellsPlural = (core: Core, craft: CraftId) => core.t(`noun.cellsPlural.${craft}`);

function StepControls({ core, flow, onAdd }: { core: Core; flow: PhotoFlow; onAdd(): void }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const { state, facts, size } = snap;
  const set = (patch: Partial<PhotoScreenState>) => flow.change(patch);
  const craft = state.project.craft;
  const plural = cellsPlural(core, craft);
  const tools = configured(core).tools;
  const [outlining, setOutlining] = useState(false);
  // Sharpening and object removal work on one picture only.
  const single = (snap.set?.layers.length ?? 1) === 1;

  if (state.step === 'crop') {
    const preset = state.size.kind === 'preset' ? state.size.id : null;
    const shapeName = preset ? t(`newPattern.size.${preset}`) : t('photo.screen.size.custom');
    return (
      <div className="ql-photo-step">
        {outlining ? (
          <PaintCanvas
            picture={snap.shown}
            overlay={null}
            colours={{}}
            version={0}
            label={t('photo.screen.outline')}
            hint={t('photo.screen.outlineHint')}
            onStroke={(points) => {
              if (flow.setOutline(points)) setOutlining(false);
            }}
          />
        ) : (
          <CropView
            picture={snap.shown}
            crop={state.crop}
            label={t('photo.screen.crop')}
            hint={t('photo.screen.cropHint')}
            locked={state.shapeLock}
            onCrop={(crop) => set({ crop })}
            lasso={state.lasso}
          />
        )}
        <div className="ql-photo-row">
          <button type="button" className="ql-button" onClick={() => flow.rotate()}>
            {t('photo.screen.rotate')}
          </button>
          <button type="button" className="ql-button" onClick={() => set({ crop: WHOLE, lasso: null })}>
            {t('photo.screen.resetCrop')}
          </button>
        </div>
        <Check label={t('photo.screen.shapeLock', { name: shapeName })} checked={state.shapeLock} onChange={(shapeLock) => set({ shapeLock })} />
        <div className="ql-photo-row">
          <button type="button" className="ql-button" aria-pressed={outlining} onClick={() => setOutlining(!outlining)}>
            {t('photo.screen.outline')}
          </button>
          {state.lasso && (
            <button type="button" className="ql-button" onClick={() => set({ lasso: null, crop: WHOLE })}>
              {t('photo.screen.outlineClear')}
            </button>
          )}
        </div>
        <PicturesPanel core={core} flow={flow} onAdd={onAdd} />
        {tools.sharpen && single && <SharpenControl core={core} flow={flow} />}
        {tools.removeObject && single && <RemovalPanel core={core} flow={flow} pickOffered={tools.smartSelect} />}
      </div>
    );
  }

  if (state.step === 'prepare') {
    return (
      <div className="ql-photo-step">
        <KeepDetails core={core} flow={flow} />
        <Slider label={t('photo.screen.portraitDetail')} min={0} max={100} value={state.portraitDetail} onChange={(portraitDetail) => set({ portraitDetail })} />
        <RadioGroup
          label={t('photo.screen.portraitBackground')}
          value={state.portraitBackground}
          options={(['keep', 'soften', 'plain'] as const).map((id) => ({ id, label: t(`photo.screen.portraitBackground.${id}`) }))}
          onChange={(id) => set({ portraitBackground: id as PhotoScreenState['portraitBackground'] })}
        />
      </div>
    );
  }

  if (state.step === 'size') {
    const presets = presetsFor(craft);
    const pixelOffered = !!facts && (facts.analysis.looksLikePixelArt || facts.pixelScale > 1);
    const choice = state.pixelArt ? 'pixelArt' : state.size.kind === 'preset' ? state.size.id : 'custom';
    const options = [
      ...(pixelOffered ? [{ id: 'pixelArt', label: t('photo.screen.size.pixelArt') }] : []),
      ...presets.sizes.map((p) => ({ id: p.id, label: t(`newPattern.size.${p.id}`) })),
      { id: 'custom', label: t('photo.screen.size.custom') },
    ];
    const onSize = (id: string) => {
      if (id === 'pixelArt') set(usePixelArt(state));
      else if (id === 'custom') set({ pixelArt: false, size: state.size.kind === 'custom' ? state.size : START_CUSTOM });
      else set({ pixelArt: false, size: { kind: 'preset', id } });
    };
    const custom = state.size.kind === 'custom' ? state.size : null;
    const units = core.settings.get().editor.units;
    const unit = t(units === 'metric' ? 'unit.cm' : 'unit.in');
    const inches = size ? finishedInches(state.project, size.cols, size.rows) : null;
    const kinds = KINDS.blank;
    const kindId = kinds.find((k) => k.craft === craft)?.id ?? kinds[0]!.id;
    return (
      <div className="ql-photo-step">
        <label className="ql-photo-field">
          <span>{t('photo.screen.kind')}</span>
          <select
            value={kindId}
            onChange={(e) => {
              const k = kinds.find((x) => x.id === e.target.value)!;
              const project = { craft: k.craft, weight: state.project.weight, ...(k.count !== undefined ? { fabricCount: k.count } : {}) };
              set({ project, size: state.size.kind === 'custom' ? state.size : { kind: 'preset', id: presetsFor(k.craft).default } });
            }}
          >
            {kinds.map((k) => (
              <option key={k.id} value={k.id}>
                {t(k.titleKey)}
              </option>
            ))}
          </select>
        </label>
        <RadioGroup label={t('photo.screen.sizeLegend')} value={choice} options={options} onChange={onSize} />
        {custom && !state.pixelArt && (
          <div className="ql-photo-custom">
            <NumberField
              label={t('photo.screen.customWidth', { cellsPlural: plural })}
              value={custom.cols}
              disabled={!custom.free && custom.lead === 'rows'}
              onChange={(cols) => set({ size: { ...custom, cols } })}
            />
            <NumberField
              label={t('photo.screen.customHeight', { cellsPlural: plural })}
              value={custom.rows}
              disabled={!custom.free && custom.lead === 'cols'}
              onChange={(rows) => set({ size: { ...custom, rows } })}
            />
            <Check label={t('photo.screen.customFree')} checked={custom.free} onChange={(free) => set({ size: { ...custom, free } })} />
            {!custom.free && (
              <RadioGroup
                label={t('photo.screen.customLead')}
                value={custom.lead}
                options={(['cols', 'rows'] as const).map((id) => ({ id, label: t(`photo.screen.customLead.${id}`) }))}
                onChange={(lead) => set({ size: { ...custom, lead: lead as 'cols' | 'rows' } })}
              />
            )}
          </div>
        )}
        {size && inches && (
          <p className="ql-photo-readout" data-size={`${size.cols}x${size.rows}`}>
            {t('photo.screen.readout', { cols: size.cols, rows: size.rows, cellsPlural: plural, width: formatLength(inches.width, units), height: formatLength(inches.height, units), unit })}
          </p>
        )}
        {size?.wanted && (
          <p role="status" className="ql-photo-limit">
            {t('photo.screen.limit', {
              wantCols: size.wanted.cols,
              wantRows: size.wanted.rows,
              maxCols: chartLimits.maxCols,
              maxRows: chartLimits.maxRows,
              cols: size.cols,
              rows: size.rows,
              cellsPlural: plural,
              size: formatLength(squareWidthInches(state.project), units),
              unit,
              cell: t(`noun.cell.${craft}`),
            })}
          </p>
        )}
        {!state.pixelArt && (state.shapeLock || custom?.free) && (
          <RadioGroup
            label={t('photo.screen.fit')}
            value={state.keepProportions ? 'keep' : 'stretch'}
            options={[
              { id: 'keep', label: t('photo.screen.fit.keep') },
              { id: 'stretch', label: t('photo.screen.fit.stretch') },
            ]}
            onChange={(id) => set({ keepProportions: id === 'keep' })}
          />
        )}
      </div>
    );
  }

  if (state.step === 'preview') return <div className="ql-photo-step" />;

  // Colours, tidying and the background.
  const removal = facts ? offersBackgroundRemoval(state, facts) : false;
  const stashCount = flow.stashOffered();
  const colourTop = state.useStash && stashCount > 0 ? stashColourLimit(stashCount) : MAX_COLORS;
  const pixelOffer = !!facts && facts.analysis.looksLikePixelArt && !state.pixelArt;
  return (
    <div className="ql-photo-step">
      <KeepDetails core={core} flow={flow} />
      {pixelOffer && (
        <div className="ql-photo-offer" role="note">
          <p>{t('photo.screen.pixelArtOffer', { cell: t(`noun.cell.${craft}`) })}</p>
          <button type="button" className="ql-button" onClick={() => set(usePixelArt(state))}>
            {t('photo.screen.pixelArtYes')}
          </button>
        </div>
      )}
      {!state.pixelArt && !state.portrait && tools.lineDrawing && <LineControls core={core} flow={flow} />}
      {!state.pixelArt && state.mode !== 'lines' && (
        <>
          <Slider
            label={t('photo.screen.colors')}
            min={MIN_COLORS}
            max={colourTop}
            value={state.colors}
            mark={snap.embroidery ? clampColors(snap.embroidery.colorBlocks) : state.recommended}
            {...(snap.embroidery ? { markLabel: t('photo.embroidery.inDesign', { n: snap.embroidery.colorBlocks }) } : {})}
            onChange={(v) => set({ colors: clampColors(v, colourTop), colorsChosen: true })}
          />
          {snap.embroidery && (
            <p className="ql-photo-embroidery-colors">
              {`${t('photo.embroidery.colors', { n: snap.embroidery.colorBlocks })} ${
                snap.embroidery.colorsFromFile ? t('photo.embroidery.colorsFromFile') : t('photo.embroidery.colorsStandIn', { format: snap.embroidery.format })
              }`}
            </p>
          )}
          {state.recommended !== null && !snap.embroidery && <p className="ql-photo-recommended">{t('photo.screen.recommended', { n: state.recommended })}</p>}
          {(craft !== 'crossStitch' || stashCount > 0) && (
            <label className="ql-photo-field">
              <span>{t('photo.screen.yarn')}</span>
              <select
                value={state.useStash && stashCount > 0 ? STASH_OPTION : state.yarnLineIds[0] !== undefined ? LINE_OPTION + state.yarnLineIds[0] : ''}
                onChange={(e) => {
                  const value = e.target.value;
                  if (value === STASH_OPTION) set({ useStash: true, yarnLineIds: [] });
                  else set({ useStash: false, yarnLineIds: value.startsWith(LINE_OPTION) ? [value.slice(LINE_OPTION.length)] : [] });
                }}
              >
                <option value="">{t('photo.screen.yarn.any')}</option>
                {stashCount > 0 && <option value={STASH_OPTION}>{t('photo.screen.yarn.stash')}</option>}
                {yarnLibrary()
                  .lines.filter((l) => craft !== 'crossStitch' && l.matchable.some((m) => m.rgb))
                  .map((l) => (
                    <option key={l.id} value={LINE_OPTION + l.id}>
                      {l.fullName}
                    </option>
                  ))}
              </select>
            </label>
          )}
          <Check label={t('photo.screen.tidy', { cellsPlural: plural })} checked={state.tidy} onChange={(tidy) => set({ tidy })} />
          {state.tidy && (
            <Slider label={t('photo.screen.tidyLevel')} min={1} max={3} value={state.tidyLevel} onChange={(v) => set({ tidyLevel: v as 1 | 2 | 3 })} />
          )}
          <Check label={t('photo.screen.dither')} checked={state.dither} onChange={(dither) => set({ dither })} />
          {state.dither && <Slider label={t('photo.screen.ditherStrength')} min={0} max={100} value={state.ditherStrength} onChange={(ditherStrength) => set({ ditherStrength })} />}
          <Slider label={t('photo.screen.brightness')} min={-100} max={100} value={state.brightness} onChange={(brightness) => set({ brightness })} />
          <Slider label={t('photo.screen.contrast')} min={-100} max={100} value={state.contrast} onChange={(contrast) => set({ contrast })} />
        </>
      )}
      {removal && (
        <>
          <Check label={t('photo.screen.removeBackground')} checked={state.removeBackground} onChange={(removeBackground) => set({ removeBackground })} />
          {tools.smartSelect && <PickPanel core={core} flow={flow} />}
          {state.removeBackground && (
            <>
              {!snap.subjectFellBack && (core.services as { subject?: unknown }).subject !== undefined && (
                <RadioGroup
                  label={t('photo.screen.method')}
                  value={state.backgroundMethod}
                  options={(['subject', 'color'] as const).map((id) => ({ id, label: t(`photo.screen.method.${id}`) }))}
                  onChange={(id) => set({ backgroundMethod: id as 'subject' | 'color' })}
                />
              )}
              {snap.subjectFellBack && <p role="status">{t('photo.screen.subjectMissing')}</p>}
              {snap.findingSubject && <p role="status">{t('photo.screen.findingSubject')}</p>}
              {state.backgroundMethod === 'color' && <Slider label={t('photo.screen.similar')} min={2} max={30} value={state.tolerance} onChange={(tolerance) => set({ tolerance })} />}
              {state.backgroundMethod === 'subject' && <TouchUpPanel core={core} flow={flow} />}
              <label className="ql-photo-field">
                <span>{t('photo.screen.becomes')}</span>
                <select value={state.backgroundFill ?? 'nothing'} onChange={(e) => set({ backgroundFill: e.target.value === 'nothing' ? null : (e.target.value as BackgroundColour) })}>
                  <option value="nothing">{t('photo.screen.becomes.nothing')}</option>
                  {[...Object.keys(BACKGROUND_COLOURS), 'photo'].map((id) => (
                    <option key={id} value={id}>
                      {t(`photo.screen.fill.${id}`)}
                    </option>
                  ))}
                </select>
              </label>
            </>
          )}
        </>
      )}
    </div>
  );
}

/** What becomes of a sewn design in squares. */
function EmbroideryNotice({ core, info }: { core: Core; info: EmbroideryInfo }) {
  const { t } = core;
  const maker = `photo.embroidery.maker.${info.format}`;
  return (
    <div className="ql-photo-offer" role="note" aria-label={t('photo.embroidery.noticeTitle')}>
      <p>
        <strong>{t('photo.embroidery.noticeTitle')}</strong>
      </p>
      <p>
        {t('photo.embroidery.notice', {
          maker: t(maker),
          stitches: info.stitchCount,
          width: info.widthMm,
          height: info.heightMm,
        })}
      </p>
    </div>
  );
}

function NumberField({ label, value, onChange, disabled }: { label: string; value: number; onChange(v: number): void; disabled?: boolean }) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  return (
    <label className="ql-photo-field">
      <span>{label}</span>
      <input
        type="text"
        inputMode="numeric"
        maxLength={6}
        value={text}
        disabled={disabled}
        onChange={(e) => {
          setText(e.target.value);
          const n = Number(e.target.value.trim());
          if (/^\d+$/.test(e.target.value.trim()) && n >= 1) onChange(n);
        }}
      />
    </label>
  );
}

/** "Keep details" with what face finding answered. */
function KeepDetails({ core, flow }: { core: Core; flow: PhotoFlow }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const { faceStatus, state } = snap;
  const portrait = state.portrait ? '.portrait' : '';
  let status = '';
  if (faceStatus === 'looking') status = t('photo.keep.looking');
  else if (faceStatus === 'found') status = t('photo.keep.found', { count: snap.faces.length });
  else if (faceStatus === 'none') status = t(`photo.keep.none${portrait}`);
  else if (faceStatus === 'unavailable') {
    status = configured(core).faceDetection ? t(`photo.keep.unavailable${portrait}`) : t('photo.keep.switchedOff');
  }
  const many = faceStatus === 'found' && snap.faces.length >= configured(core).manyFaces;
  const craft = state.project.craft;
  const eyes = snap.keep && snap.size ? eyeWarning(eyeSquares(snap.faces, snap.size.cols, state.crop.width)) : null;
  return (
    <div className="ql-photo-keep">
      <Check label={t('photo.keep.label')} checked={snap.keep} onChange={(keep) => flow.setKeep(keep)} />
      <p
        role="status"
        className="ql-photo-keep__status"
        data-status={faceStatus}
        data-eyes={snap.faces.flatMap((f) => f.eyes.map(([x, y]) => `${x.toFixed(3)},${y.toFixed(3)}`)).join(' ')}
      >
        {status}
        {many ? ` ${t('photo.keep.manyFaces')}` : ''}
      </p>
      {snap.keep && snap.keepBrush.mostlyProtected && <p role="status">{t('photo.keep.mostlyProtected')}</p>}
      {eyes?.kind === 'tooSmall' && <p role="status" className="ql-photo-keep__eyes">{t('photo.keep.eyesTooSmall', { cell: t(`noun.cell.${craft}`) })}</p>}
      {eyes?.kind === 'small' && <p role="status" className="ql-photo-keep__eyes">{t('photo.keep.eyesSmall', { n: eyes.n, cells: t(`noun.cellsPlural.${craft}`) })}</p>}
      {snap.keep && <KeepBrushPanel core={core} flow={flow} />}
    </div>
  );
}
