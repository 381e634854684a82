// The finished-garment view: every piece of the open garment put together,
// flat, in its current stitches. It docks beside the chart, follows the open
// piece, and a click on a piece of a garment file opens that piece.
import { Clapperboard, Eye, X } from 'lucide-react';
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { Core } from '../core-record/core';
import { useStore } from '../core-record/core-context';
import { DialogFrame } from '../overlays';
import { pieceAt, type GarmentScene, type Rgb, type SceneRender, type SceneViewName } from '../garment/scene';
import { pieceRecordOf } from '../garment/scene';
import { ScenePicture } from '../pattern-maker/ScenePicture';
import { patternMakerNotice, patternMakerPlaces, timelapseSettings } from '../remote-config/readers';
import { GARMENT_TIMELAPSE_COMMAND } from '../timelapse';
import { garmentNameOf } from '../pattern-maker/combine-run';
import type { SetTab } from '../documents/garment-sets';
import { useGarmentSet, type SetSources } from './garment-set';

export const FINISHED_INK: Rgb = { r: 128, g: 122, b: 116 };
/** From this window width the view starts with front and back side by side. */
export const BOTH_FROM_PX = 1280;
const FALLBACK_ACCENT: Rgb = { r: 47, g: 111, b: 235 };
const HOODIE = 'zip-hood-hoodie';

type ViewChoice = SceneViewName | 'both';

/** The theme's accent colour as the picture needs it. */
function accentColour(): Rgb {
  if (typeof document === 'undefined' || typeof getComputedStyle === 'undefined') return FALLBACK_ACCENT;
  const value = getComputedStyle(document.documentElement).getPropertyValue('--color-accent').trim();
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(value);
  return m ? { r: parseInt(m[1]!, 16), g: parseInt(m[2]!, 16), b: parseInt(m[3]!, 16) } : FALLBACK_ACCENT;
}

/** Whether the pattern maker is on, so garment tabs offer the finished view. */
export function finishedViewOffered(core: Pick<Core, 'remoteConfig'>): boolean {
  return core.remoteConfig ? patternMakerPlaces(core.remoteConfig.config()).enabled : false;
}

export { garmentNameOf as garmentNameFor } from '../pattern-maker/combine-run';

/** The open piece of a tab: the active piece of a garment file, else the chart itself. */
function openPieceOf(tab: SetTab): { pieceId: string; name: string } | null {
  if (!tab.doc) return null;
  const rec = pieceRecordOf(tab.doc.pattern);
  if (!rec) return null;
  const name = tab.garment?.pieces.find((p) => p.key === tab.garment!.active)?.name ?? (typeof rec.record.pieceName === 'string' ? rec.record.pieceName : rec.pieceId);
  return { pieceId: rec.pieceId, name };
}

/** The view a piece shows in. */
function viewShowing(scene: GarmentScene, pieceId: string): SceneViewName | null {
  for (const view of ['front', 'back'] as const) {
    if (scene.views[view]?.placements.some((p) => p.pieceId === pieceId && !p.hidden)) return view;
  }
  return null;
}

export function FinishedGarmentToggle({ core }: { core: Core }) {
  const open = useStore(core.overlays).finishedGarment;
  const label = core.t('pm.finished.see');
  return (
    <button type="button" className="ql-button ql-finished-toggle" aria-pressed={open} onClick={() => core.overlays.setFinishedGarment(!open)}>
      <Eye size={16} aria-hidden="true" /> {label}
    </button>
  );
}

export interface FinishedGarmentProps {
  core: Core;
  tab: SetTab;
  sources: SetSources;
  setActivePiece?: (tabId: string, key: string) => boolean;
  /** Device pixels per CSS pixel. */
  ratio?: number;
  windowWidth?: number;
}

export function FinishedGarmentDock({ core, tab, sources, setActivePiece, ratio, windowWidth }: FinishedGarmentProps) {
  const t = core.t;
  const titleId = useId();
  const requestHoodUp = useMemo(() => {
    const rec = tab.doc ? pieceRecordOf(tab.doc.pattern) : null;
    return rec?.input?.hoodUp === true;
  }, [tab.doc]);
  const [hoodUp, setHoodUp] = useState(requestHoodUp);
  const rec = tab.doc ? pieceRecordOf(tab.doc.pattern) : null;
  const isHoodie = rec?.garmentId === HOODIE;
  const set = useGarmentSet(tab, sources, isHoodie ? hoodUp : undefined);
  const width = windowWidth ?? (typeof window === 'undefined' ? 0 : window.innerWidth);
  const [choice, setChoice] = useState<ViewChoice>(width >= BOTH_FROM_PX ? 'both' : 'front');
  const [hover, setHover] = useState<string | null>(null);
  const [large, setLarge] = useState(false);
  const open = openPieceOf(tab);
  const scene = set.answer?.scene ?? null;
  const hasBack = !!scene?.views.back;
  const view: ViewChoice = hasBack ? choice : 'front';
  const beta = core.remoteConfig ? patternMakerNotice(core.remoteConfig.config()).beta : false;
  const close = () => core.overlays.setFinishedGarment(false);
  // The garment's video, hidden while the remote switch is off.
  const videoOffered = core.remoteConfig ? timelapseSettings(core.remoteConfig.config()).enabled : false;
  const watch = () => {
    if (!scene) return;
    void core.registry.execute(GARMENT_TIMELAPSE_COMMAND, { scene, charts: set.charts, name: `${garmentNameOf(t, scene.garmentId)} ${scene.size}` });
  };
  const pickable = set.ref?.tabId !== undefined && !!tab.garment && !!setActivePiece;
  const r = Math.min(2, Math.max(1, ratio ?? (typeof window === 'undefined' ? 1 : window.devicePixelRatio || 1)));
  const accent = useMemo(accentColour, []);
  const dockRef = useRef<HTMLElement>(null);

  // Opened from its button, the dock takes the keyboard; shown again on a tab switch, it leaves the focus where it is.
  useEffect(() => {
    if (document.activeElement?.classList.contains('ql-finished-toggle')) dockRef.current?.focus();
  }, []);

  // When one view shows, it follows the open piece.
  useEffect(() => {
    if (!scene || !open || choice === 'both') return;
    const shows = viewShowing(scene, open.pieceId);
    if (shows && shows !== choice) setChoice(shows);
  }, [open?.pieceId]); // eslint-disable-line react-hooks/exhaustive-deps

  const options = useMemo(
    () => ({ view, ink: FINISHED_INK, ...(open ? { highlight: { pieceId: open.pieceId, colour: accent, width: 2 * r } } : {}) }),
    [view, open?.pieceId, accent, r], // eslint-disable-line react-hooks/exhaustive-deps
  );

  const keyOf = (pieceId: string) => tab.garment?.pieces.find((p) => p.doc && pieceRecordOf(p.doc.pattern)?.pieceId === pieceId)?.key ?? null;
  const onPoint = (render: SceneRender, x: number, y: number, click: boolean) => {
    if (!scene || !pickable) return;
    const hit = pieceAt(scene, render.views, x, y);
    const key = hit && !hit.missing ? keyOf(hit.pieceId) : null;
    setHover(key);
    if (click && key) setActivePiece!(tab.id, key);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Escape' || e.nativeEvent.isComposing) return;
    e.preventDefault();
    e.stopPropagation();
    close();
  };

  const texts = (enlarged: boolean): string[] => {
    if (!set.answer) return [];
    const first = open ? [t('pm.finished.open', { name: open.name })] : [];
    if (set.answer.missing.length > 0) {
      const names = set.answer.missing.map((id) => set.names[id] ?? id).join(', ');
      return [[...first, t('pm.finished.missing', { count: set.answer.missing.length, names })].join(' '), t('pm.finished.openOrSave')];
    }
    const head = set.loading ? t('pm.finished.loading') : t('pm.finished.allIn', { pieces: scene!.pieces.reduce((s, p) => s + p.qty, 0), charts: scene!.pieces.length });
    return [[...first, head, ...(enlarged ? [t('pm.finished.changes')] : []), ...(pickable ? [t('pm.finished.click')] : [])].join(' ')];
  };

  const picture = (w: number, h: number) =>
    scene && (
      <ScenePicture
        scene={scene}
        charts={set.charts}
        width={w}
        height={h}
        ratio={r}
        options={options}
        label={t('pm.finished.picture')}
        className={`ql-finished__picture${hover ? ' ql-finished__picture--pick' : ''}`}
        onPoint={pickable ? onPoint : undefined}
        onLeave={() => setHover(null)}
      />
    );

  const body = (enlarged: boolean) => (
    <>
      {!scene ? (
        <p className="ql-finished__empty">
          {set.loading ? t('pm.finished.loading') : set.outOfRange ? t('pm.finished.outOfRange') : t('pm.finished.cannot')}
        </p>
      ) : (
        <>
          {isHoodie && (
            <label className="ql-finished__switch">
              <input type="checkbox" role="switch" checked={hoodUp} onChange={(e) => setHoodUp(e.target.checked)} />
              {t('pm.finished.hoodPreview')}
            </label>
          )}
          {hasBack && (
            <fieldset className="ql-finished__views">
              <legend>{t('pm.finished.view')}</legend>
              {(['both', 'front', 'back'] as const).map((v) => (
                <label key={v}>
                  <input type="radio" name={`${titleId}-view${enlarged ? '-large' : ''}`} checked={view === v} onChange={() => setChoice(v)} />
                  {t(`pm.finished.${v}`)}
                </label>
              ))}
            </fieldset>
          )}
          {enlarged ? picture(840, 720) : picture(320, 274)}
          {texts(enlarged).map((line) => (
            <p key={line} className={set.answer!.missing.length > 0 ? 'ql-finished__warning' : 'ql-finished__text'}>{line}</p>
          ))}
          {set.answer!.approximate && <p className="ql-finished__warning">{t('pm.finished.approximate')}</p>}
        </>
      )}
    </>
  );

  return (
    <aside ref={dockRef} tabIndex={-1} className="ql-finished" role="dialog" aria-modal="false" aria-labelledby={titleId} onKeyDown={onKeyDown} data-finished-garment="">
      <header className="ql-finished__head">
        <h2 id={titleId}>{t('pm.finished.title')}</h2>
        {beta && <span className="ql-finished__badge">{t('pm.beta.badge')}</span>}
        <button type="button" className="ql-finished__close" aria-label={t('pm.finished.close')} title={t('pm.finished.close')} onClick={close}>
          <X size={16} aria-hidden="true" />
        </button>
      </header>
      <div className="ql-finished__body">{body(false)}</div>
      <footer className="ql-finished__foot">
        <button type="button" className="ql-button" disabled={!scene} onClick={() => setLarge(true)}>{t('pm.finished.enlarge')}</button>
        {videoOffered && (
          <button type="button" className="ql-button" disabled={!scene} onClick={watch} data-garment-video="">
            <Clapperboard size={16} aria-hidden="true" /> {t('timelapse.garment.watch')}
          </button>
        )}
      </footer>
      {large && (
        <DialogFrame
          title={t('pm.finished.title')}
          onClose={() => setLarge(false)}
          kind="finished-garment"
          className="ql-finished-large"
          buttons={<button type="button" className="ql-button" data-autofocus onClick={() => setLarge(false)}>{t('pm.finished.closeLarge')}</button>}
        >
          {body(true)}
        </DialogFrame>
      )}
    </aside>
  );
}
