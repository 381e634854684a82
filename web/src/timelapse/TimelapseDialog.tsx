// The video dialogs: a preview of the time-lapse with its options, the
// chart's recording switch, and saving the video through the export door.
// The garment's video ("Watch it come together") is the same dialog over the
// pattern maker's garment scene, without the look and the recording.
import { useEffect, useMemo, useRef, useState } from 'react';
import { DialogFrame, useOverlayContext, type DialogViewProps } from '../overlays';
import { ChartScene, frameSize, type RgbaImage, type SceneChart, type SceneFonts, type VideoLook, type VideoOptions, type VideoShape } from './chart-scene';
import { EncodeCancelled, EncoderUnavailable } from './encoder';
import { GarmentVideoScene, type GarmentVideoCharts } from './garment-scene';
import type { GarmentScene } from '../garment/scene';
import { isEmptyJournal, type TimelapseJournal } from './journal';
import { plan } from './planner';
import { productLogos } from './product-logos';
import type { VideoJob, VideoStart } from './video-job';

import { TIMELAPSE_DIALOG } from './dialog-kind';
import './timelapse-dialog.css';

export { TIMELAPSE_DIALOG };
const RATES = [1, 2, 4] as const;
const PREVIEW_SCALE = 0.3;

export interface TimelapseTuning {
  lengths: readonly number[];
  defaultLength: number;
  defaultFps: number;
  holdSeconds: number;
  endCardSeconds: number;
  quilloraCardSeconds: number;
  importRevealSeconds: number;
  bitrate: number;
}

export interface TimelapseRecorderView {
  snapshot(): TimelapseJournal;
  isPaused(): boolean;
  pause(): void;
  resume(): void;
  clear(): void;
}

/** The garment a garment video shows. */
export interface GarmentVideoSource {
  scene: GarmentScene | null;
  charts: GarmentVideoCharts;
  /** The garment's translated name, a space and the size. */
  name: string;
}

export interface TimelapseDialogDeps {
  /** Present for the garment's video; the chart and its recorder are then unused. */
  garment?: GarmentVideoSource;
  /** The chart drawn (the current chart), or null when there is none. */
  chart(): SceneChart | null;
  recorder: TimelapseRecorderView | null;
  /** The chart's title, else the tab's name; "" for neither. */
  patternName: string;
  tuning: TimelapseTuning;
  brand: { businessName: string; logo: RgbaImage | null } | null;
  fonts(): Promise<SceneFonts | null>;
  /** Whether an H.264 encoder takes this size, bitrate and rate. */
  probe(o: { width: number; height: number; bitrate: number; fps: number }): Promise<boolean>;
  makeVideo(start: VideoStart, onProgress: (done: number, total: number) => void): VideoJob;
  /** Picks the file, then builds and writes it; null when the pick was cancelled. */
  exportVideo(o: { title: string; suggestedName: string; filterName: string }, build: () => Promise<Uint8Array>): Promise<string | null>;
  reveal?(path: string): void;
  openSettings?(): void;
  os: string;
  log: { info(event: string, fields?: Record<string, unknown>): void; warn(event: string, fields?: Record<string, unknown>): void };
}

type Probe = 'checking' | 'ok' | 'none';

const mss = (seconds: number) => {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};

/** Which phase of saving failed decides what the user is told. */
type Phase = 'pick' | 'encode' | 'write';

export function TimelapseDialog({ deps, close }: DialogViewProps & { deps: TimelapseDialogDeps }) {
  const { t, overlays } = useOverlayContext();
  const { tuning } = deps;
  const [shape, setShape] = useState<VideoShape>('vertical');
  const [seconds, setSeconds] = useState(tuning.defaultLength);
  const [look, setLook] = useState<VideoLook>('finished');
  const [rate, setRate] = useState<(typeof RATES)[number]>(1);
  const hasBrand = !!deps.brand && (deps.brand.businessName.trim() !== '' || deps.brand.logo !== null);
  const [brandOn, setBrandOn] = useState(hasBrand);
  const [label, setLabel] = useState(true);
  const [recording, setRecording] = useState(() => (deps.recorder ? !deps.recorder.isPaused() : false));
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [journal, setJournal] = useState<TimelapseJournal | null>(() => deps.recorder?.snapshot() ?? null);
  const [probe, setProbe] = useState<Probe>('checking');
  const [fonts, setFonts] = useState<SceneFonts | null>(null);
  const [making, setMaking] = useState<{ percent: number; job: VideoJob | null } | null>(null);
  const [playing, setPlaying] = useState(true);
  const [position, setPosition] = useState(0);
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const garment = deps.garment ?? null;
  const chart = useMemo(() => (garment ? null : deps.chart()), [deps, garment]);
  const logos = useMemo(() => productLogos(), []);
  const full = frameSize(shape);
  const fps = tuning.defaultFps;

  const options = (previewScale?: number): VideoOptions => ({
    shape,
    ...(garment ? {} : { look }),
    speed: 'speedsUp',
    seconds,
    fps,
    holdSeconds: tuning.holdSeconds,
    endCardSeconds: tuning.endCardSeconds,
    quilloraCardSeconds: tuning.quilloraCardSeconds,
    importRevealSeconds: tuning.importRevealSeconds,
    quilloraLogos: logos,
    brand: brandOn ? deps.brand : null,
    previewLabel: label ? t('timelapse.caption') : '',
    bitrate: tuning.bitrate,
    ...(previewScale !== undefined ? { previewScale } : {}),
  });

  const garmentPieces = garment?.scene ? garment.scene.pieces.filter((p) => p.present).length : 0;
  const missingPieces = garment?.scene ? garment.scene.pieces.filter((p) => !p.present).length : 0;
  const empty = garment ? garmentPieces === 0 : !chart || !journal || isEmptyJournal(journal);
  // Planned once per chart and journal: changing an option redraws the preview without walking the journal again.
  const planned = useMemo(() => (empty || garment || !chart ? null : plan(chart, journal)), [empty, garment, chart, journal]);
  const scene = useMemo(
    () =>
      empty
        ? null
        : garment?.scene
          ? new GarmentVideoScene(garment.scene, garment.charts, options(PREVIEW_SCALE), fonts)
          : chart
            ? new ChartScene(chart, journal, options(PREVIEW_SCALE), fonts, planned)
            : null,
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [empty, chart, journal, planned, shape, seconds, look, brandOn, label, fonts],
  );

  useEffect(() => {
    let live = true;
    void deps.fonts().then((f) => live && setFonts(f), () => undefined);
    return () => {
      live = false;
    };
  }, [deps]);

  useEffect(() => {
    let live = true;
    setProbe('checking');
    deps.probe({ width: full.width, height: full.height, bitrate: tuning.bitrate, fps }).then(
      (ok) => live && setProbe(ok ? 'ok' : 'none'),
      () => live && setProbe('none'),
    );
    return () => {
      live = false;
    };
  }, [deps, full.width, full.height, tuning.bitrate, fps]);

  // The preview loops at the frame rate, moving `rate` frames a tick.
  useEffect(() => {
    if (!scene || !playing) return;
    const timer = setInterval(() => setPosition((p) => (p + rate) % scene.frameCount), 1000 / fps);
    return () => clearInterval(timer);
  }, [scene, playing, rate, fps]);

  useEffect(() => {
    if (!scene || !canvas.current) return;
    const ctx = canvas.current.getContext('2d');
    if (!ctx || typeof ImageData === 'undefined') return;
    const frame = scene.frame(Math.min(position, scene.frameCount - 1));
    ctx.putImageData(new ImageData(frame.data as Uint8ClampedArray<ArrayBuffer>, frame.width, frame.height), 0, 0);
  }, [scene, position]);

  const switchRecording = (on: boolean) => {
    if (!deps.recorder) return;
    if (on) deps.recorder.resume();
    else deps.recorder.pause();
    setRecording(on);
  };

  const deleteRecording = () => {
    deps.recorder?.clear();
    setJournal(deps.recorder?.snapshot() ?? null);
    setConfirmDelete(false);
  };

  const fileName = garment
    ? t('timelapse.garment.fileName', { garment: garment.name })
    : t('timelapse.fileName', { pattern: deps.patternName.trim() || t('timelapse.pattern') });

  const save = async () => {
    if (empty || making) return;
    let start: VideoStart;
    if (garment?.scene) start = { type: 'startGarment', scene: garment.scene, charts: garment.charts, options: options() };
    else if (chart && journal) start = { type: 'start', source: chart, journal, options: options() };
    else return;
    let phase: Phase = 'pick';
    let written = 0;
    try {
      const path = await deps.exportVideo(
        { title: t('timelapse.saveTitle'), suggestedName: `${fileName}.mp4`, filterName: t('timelapse.filter') },
        async () => {
          phase = 'encode';
          let job: VideoJob | null = null;
          job = deps.makeVideo(start, (done, total) =>
            setMaking({ percent: Math.round((done / total) * 100), job }),
          );
          setMaking({ percent: 0, job });
          const bytes = await job.result;
          written = bytes.length;
          phase = 'write';
          return bytes;
        },
      );
      setMaking(null);
      if (path === null) return;
      const mb = Math.max(0.1, Math.round((written / 1_000_000) * 10) / 10);
      overlays.showToast({
        message: t('timelapse.saved', { mb }),
        kind: 'success',
        ...(deps.reveal ? { action: { label: t('timelapse.showInFolder'), run: () => deps.reveal!(path) } } : {}),
      });
      if (garment) deps.log.info('pm.timelapse.saved', { shape, seconds, fps, bytes: written, pieces: garmentPieces });
      else deps.log.info('video.saved', { shape, seconds, fps, look, bytes: written, steps: journal?.steps.length ?? 0 });
    } catch (error) {
      setMaking(null);
      // A cancelled or failed pick ends without a word.
      if (phase === 'pick') return;
      if (error instanceof EncodeCancelled) {
        overlays.showToast({ message: t('timelapse.stopped') });
        return;
      }
      if (error instanceof EncoderUnavailable) {
        setProbe('none');
        return;
      }
      deps.log.warn(garment ? 'pm.timelapse.failed' : 'video.failed', { phase, message: String(error instanceof Error ? error.message : error).slice(0, 120) });
      overlays.showToast({ message: t('timelapse.failed'), kind: 'error' });
    }
  };

  const total = scene ? scene.frameCount : 0;
  const canSave = !empty && probe === 'ok' && !making;
  const noneBody = deps.os === 'windows' ? 'timelapse.none.windows' : deps.os === 'linux' ? 'timelapse.none.linux' : 'timelapse.none.other';

  return (
    <DialogFrame
      kind={TIMELAPSE_DIALOG}
      className="ql-timelapse"
      title={t(garment ? 'timelapse.garment.title' : 'timelapse.title')}
      onClose={() => {
        making?.job?.cancel();
        close();
      }}
      buttons={
        making ? (
          <>
            <span role="status" className="ql-timelapse__making">{t('timelapse.making', { percent: making.percent })}</span>
            <button type="button" className="ql-button" onClick={() => making.job?.cancel()}>{t('timelapse.cancel')}</button>
          </>
        ) : (
          <>
            <button type="button" className="ql-button ql-button--primary" disabled={!canSave} onClick={() => void save()}>
              {t('timelapse.save')}
            </button>
            <button type="button" className="ql-button" onClick={close}>{t('timelapse.close')}</button>
          </>
        )
      }
    >
      {probe === 'none' && (
        <div role="alert" className="ql-timelapse__warning">
          <strong>{t('timelapse.none.title')}</strong> {t(noneBody)}
        </div>
      )}
      {probe === 'checking' && <p role="status">{t('timelapse.checking')}</p>}
      {garment && <p className="ql-timelapse__note">{t('timelapse.garment.note')}</p>}
      {garment && missingPieces > 0 && <p role="note" className="ql-timelapse__warning">{t('timelapse.garment.missing', { count: missingPieces })}</p>}
      <div className="ql-timelapse__layout">
      {empty ? (
        <p className="ql-timelapse__empty">{garment ? t('timelapse.garment.empty') : chart ? t('timelapse.empty') : t('timelapse.noChart')}</p>
      ) : (
        <div className="ql-timelapse__preview" role="group" aria-label={t('timelapse.preview')}>
          <canvas ref={canvas} width={scene?.width ?? 0} height={scene?.height ?? 0} aria-label={t('timelapse.preview')} role="img" />
          <div className="ql-timelapse__controls">
            <button type="button" className="ql-button" aria-pressed={playing} onClick={() => setPlaying(!playing)} data-autofocus>
              {playing ? t('timelapse.pause') : t('timelapse.play')}
            </button>
            <input
              type="range"
              min={0}
              max={Math.max(0, total - 1)}
              value={Math.min(position, Math.max(0, total - 1))}
              aria-label={t('timelapse.position', { now: mss(position / fps), total: mss(total / fps) })}
              onChange={(e) => setPosition(Number(e.target.value))}
            />
            <span>{t('timelapse.position', { now: mss(position / fps), total: mss(total / fps) })}</span>
          </div>
          <p>{t('timelapse.summary', { width: String(full.width), height: String(full.height), seconds: Math.round(scene?.seconds ?? seconds) })}</p>
        </div>
      )}
      <div className="ql-timelapse__options">
      <fieldset disabled={!!making}>
        <legend>{t('timelapse.shape')}</legend>
        {(['vertical', 'square'] as const).map((s) => (
          <label key={s}>
            <input type="radio" name="ql-timelapse-shape" checked={shape === s} onChange={() => setShape(s)} />
            {t(`timelapse.shape.${s}`)}
          </label>
        ))}
      </fieldset>
      <fieldset disabled={!!making}>
        <legend>{t('timelapse.length')}</legend>
        {tuning.lengths.map((s) => (
          <label key={s}>
            <input type="radio" name="ql-timelapse-length" checked={seconds === s} onChange={() => setSeconds(s)} />
            {t('timelapse.seconds', { seconds: s })}
          </label>
        ))}
      </fieldset>
      <fieldset>
        <legend>{t('timelapse.playback')}</legend>
        {RATES.map((r) => (
          <label key={r}>
            <input type="radio" name="ql-timelapse-rate" checked={rate === r} onChange={() => setRate(r)} />
            {t('timelapse.rate', { rate: r })}
          </label>
        ))}
      </fieldset>
      {!garment && <fieldset disabled={!!making}>
        <legend>{t('timelapse.look')}</legend>
        {(['finished', 'colors'] as const).map((l) => (
          <label key={l}>
            <input type="radio" name="ql-timelapse-look" checked={look === l} onChange={() => setLook(l)} />
            {t(`timelapse.look.${l}`)}
          </label>
        ))}
      </fieldset>}
      <fieldset disabled={!!making} className="ql-timelapse__stack">
        <legend>{t('timelapse.end')}</legend>
        <label>
          <input type="checkbox" checked={brandOn} disabled={!hasBrand} onChange={(e) => setBrandOn(e.target.checked)} />
          {t('timelapse.brand')}
        </label>
        <span className="ql-timelapse__note">{t('timelapse.brand.note')}</span>
        {!hasBrand && deps.openSettings && (
          <button type="button" className="ql-link" onClick={() => deps.openSettings!()}>{t('timelapse.brand.settings')}</button>
        )}
        <label>
          <input type="checkbox" checked={label} onChange={(e) => setLabel(e.target.checked)} />
          {t('timelapse.label')}
        </label>
        {!label && <p className="ql-timelapse__note">{t('timelapse.label.off')}</p>}
      </fieldset>
      {deps.recorder && !garment && (
        <fieldset disabled={!!making}>
          <legend>{t('timelapse.recording')}</legend>
          <label>
            <input type="checkbox" checked={recording} onChange={(e) => switchRecording(e.target.checked)} />
            {t('timelapse.record')}
          </label>
          {confirmDelete ? (
            <div role="alertdialog" aria-label={t('timelapse.delete.confirm')}>
              <span>{t('timelapse.delete.confirm')}</span>
              <button type="button" className="ql-button ql-button--danger" onClick={deleteRecording}>{t('timelapse.delete')}</button>
              <button type="button" className="ql-button" onClick={() => setConfirmDelete(false)}>{t('timelapse.cancel')}</button>
            </div>
          ) : (
            <button type="button" className="ql-button" disabled={empty} onClick={() => setConfirmDelete(true)}>{t('timelapse.delete')}</button>
          )}
        </fieldset>
      )}
      </div>
      </div>
    </DialogFrame>
  );
}
