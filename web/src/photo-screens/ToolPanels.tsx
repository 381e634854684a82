// The photo screen's picture tools: touching up the subject, picking it by
// clicks, removing objects, sharpening a small picture and the line-drawing
// controls. Each panel reads the screen's work and calls its tools.
import { useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { Core } from '../core-record/core';
import { RadioGroup } from '../start/RadioGroup';
import { Check, Slider } from './Controls';
import { BRUSH_SIZES, KEEP, REMOVE, type BrushSize } from './mask-brush';
import type { Arrangement } from '../photo';
import type { Growth } from './object-removal';
import { ARRANGEMENTS, BLENDS, type Blend } from './picture-set';
import { PaintCanvas, PlacesView, type OverlayColours, type PaintCanvasProps } from './PictureViews';
import type { PhotoFlow } from './photo-flow';
import type { PickView } from './subject-picking';
import { FIRST_LINE_COLOURS, LINE_BACKGROUNDS, LINE_COLOURS, type LineColour, type LineSettings } from './screen-state';

const TOUCH_UP_COLOURS: OverlayColours = { [KEEP]: [40, 170, 90, 140], [REMOVE]: [210, 50, 50, 140] };
const REMOVAL_COLOURS: OverlayColours = { 255: [210, 50, 50, 150] };
const PICKED_COLOURS: OverlayColours = { 1: [40, 120, 210, 120], 2: [40, 120, 210, 60] };

/** What the pick view draws: the hover preview (lighter) while there is one, else the picked mask. */
function pickOverlay(hover: PickView['hover'], picked: PickView['mask']): { width: number; height: number; data: Uint8Array } | null {
  const mask = hover ?? picked;
  if (!mask) return null;
  const value = hover ? 2 : 1;
  const data = new Uint8Array(mask.data.length);
  for (let i = 0; i < data.length; i++) if (mask.data[i]! >= 128) data[i] = value;
  return { width: mask.width, height: mask.height, data };
}

function BrushSizes({ core, value, onChange }: { core: Core; value: BrushSize; onChange(size: BrushSize): void }) {
  return (
    <RadioGroup
      label={core.t('photo.screen.brushSize')}
      value={value}
      options={BRUSH_SIZES.map((id) => ({ id, label: core.t(`photo.screen.brushSize.${id}`) }))}
      onChange={(id) => onChange(id as BrushSize)}
    />
  );
}

/** A closed tool: the button that opens it. */
function OpenButton({ label, onOpen }: { label: string; onOpen(): void }) {
  return (
    <button type="button" className="ql-button" onClick={onOpen}>
      {label}
    </button>
  );
}

interface Step {
  label: string;
  run(): void;
  disabled?: boolean;
  primary?: boolean;
}

/** The row of a tool's steps (undo, redo, done…), in order. */
function StepRow({ steps }: { steps: Step[] }) {
  return (
    <div className="ql-photo-row">
      {steps.map((step) => (
        <button key={step.label} type="button" className={step.primary ? 'ql-button ql-button--primary' : 'ql-button'} disabled={step.disabled} onClick={step.run}>
          {step.label}
        </button>
      ))}
    </div>
  );
}

interface BrushPanelProps<M extends string> {
  core: Core;
  /** The tool's name, on its group and its picture. */
  label: string;
  hint: string;
  paint: Pick<PaintCanvasProps, 'picture' | 'overlay' | 'colours' | 'version'> & { onStroke(points: [number, number][]): void };
  mode: { label: string; value: M; options: readonly { id: M; label: string }[]; onChange(mode: M): void };
  size: BrushSize;
  onSize(size: BrushSize): void;
  steps: Step[];
}

/** A brush over the picture with two modes and its sizes, then the tool's steps. */
function BrushPanel<M extends string>({ core, label, hint, paint, mode, size, onSize, steps }: BrushPanelProps<M>) {
  return (
    <div className="ql-photo-tool" role="group" aria-label={label}>
      <PaintCanvas picture={paint.picture} overlay={paint.overlay} colours={paint.colours} version={paint.version} label={label} hint={hint} onStroke={paint.onStroke} />
      <RadioGroup label={mode.label} value={mode.value} options={mode.options} onChange={(id) => mode.onChange(id as M)} />
      <BrushSizes core={core} value={size} onChange={onSize} />
      <StepRow steps={steps} />
    </div>
  );
}

/** Keep and remove strokes over the found subject. */
export function TouchUpPanel({ core, flow }: { core: Core; flow: PhotoFlow }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const view = snap.tools.touchUp;
  if (!snap.tools.canTouchUp) return null;
  if (!view.open) return <OpenButton label={t('photo.screen.touchUp')} onOpen={() => flow.touchUp.open(true)} />;
  return (
    <BrushPanel
      core={core}
      label={t('photo.screen.touchUp')}
      hint={t('photo.screen.touchUp.picture')}
      paint={{ picture: snap.shown, overlay: flow.touchUp.edits(), colours: TOUCH_UP_COLOURS, version: view.version, onStroke: (points) => flow.touchUp.paint(points) }}
      mode={{
        label: t('photo.screen.touchUp.mode'),
        value: view.mode,
        options: (['keep', 'remove'] as const).map((id) => ({ id, label: t(`photo.screen.touchUp.${id}`) })),
        onChange: (mode) => flow.touchUp.setBrush({ mode }),
      }}
      size={view.size}
      onSize={(size) => flow.touchUp.setBrush({ size })}
      steps={[
        { label: t('photo.screen.undo'), disabled: !view.canUndo, run: () => flow.touchUp.undo() },
        { label: t('photo.screen.startOver'), disabled: !view.edited, run: () => flow.touchUp.startOver() },
        { label: t('photo.screen.done'), run: () => flow.touchUp.open(false) },
      ]}
    />
  );
}

/** "Keep only the subject": clicks on what to keep or leave out. */
export function PickPanel({ core, flow }: { core: Core; flow: PhotoFlow }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const [open, setOpen] = useState(false);
  const [keep, setKeep] = useState(true);
  const view = snap.tools.pick;
  const overlay = useMemo(() => pickOverlay(view.hover, view.mask), [view.hover, view.mask]);
  // Each new mask (picked or previewed) is a new overlay to draw.
  const drawn = useRef(0);
  const version = useMemo(() => ++drawn.current, [overlay]);
  if (!open) {
    return (
      <OpenButton
        label={t('photo.screen.pick')}
        onOpen={() => {
          setOpen(true);
          void flow.picking.start();
        }}
      />
    );
  }
  return (
    <div className="ql-photo-tool" role="group" aria-label={t('photo.screen.pick')}>
      {view.status === 'unavailable' && <p role="status">{t('photo.screen.pick.unavailable')}</p>}
      {view.status === 'preparing' && <p role="status">{t('photo.screen.pick.preparing')}</p>}
      {view.status === 'ready' && (
        <>
          <PaintCanvas
            picture={snap.shown}
            overlay={overlay}
            colours={PICKED_COLOURS}
            version={version}
            label={t('photo.screen.pick')}
            hint={t('photo.screen.pick.picture')}
            onClick={(x, y) => {
              flow.picking.setTarget('subject');
              flow.picking.click(x, y, keep);
            }}
            onBox={(x0, y0, x1, y1) => {
              flow.picking.setTarget('subject');
              flow.picking.drawBox(x0, y0, x1, y1, keep);
            }}
            onHover={(x, y) => flow.picking.hover(x, y)}
            onHoverEnd={() => flow.picking.endHover()}
            box={view.box}
          />
          <RadioGroup
            label={t('photo.screen.pick.mode')}
            value={keep ? 'keep' : 'leaveOut'}
            options={(['keep', 'leaveOut'] as const).map((id) => ({ id, label: t(`photo.screen.pick.${id}`) }))}
            onChange={(id) => setKeep(id === 'keep')}
          />
        </>
      )}
      <StepRow
        steps={[
          { label: t('photo.screen.undo'), disabled: !view.canUndo, run: () => flow.picking.undo() },
          { label: t('photo.screen.redo'), disabled: !view.canRedo, run: () => flow.picking.redo() },
          { label: t('photo.screen.done'), run: () => setOpen(false) },
        ]}
      />
    </div>
  );
}

/** Painting over objects and filling them. */
export function RemovalPanel({ core, flow, pickOffered }: { core: Core; flow: PhotoFlow; pickOffered: boolean }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const view = snap.tools.removal;
  const pick = snap.tools.pick;
  const box = useRef<HTMLDivElement | null>(null);
  // Picking what to remove by clicks, with the smart selection, where there is one.
  const [picking, setPicking] = useState(false);
  const byClicks = picking && pick.target === 'removal' && pick.status !== 'unavailable';
  const choosePicking = (on: boolean) => {
    setPicking(on);
    flow.picking.setTarget(on ? 'removal' : 'subject');
    if (on) void flow.picking.start();
  };
  if (!view.open) return <OpenButton label={t('photo.screen.removeObjects')} onOpen={() => void flow.pictureEdits.openRemoval()} />;
  const fill = () => {
    // One picture pixel's size on the screen: the mask grows by at least one screen pixel.
    const f = snap.facts;
    const turnedWidth = f ? (snap.state.rotation % 2 ? f.height : f.width) : 1;
    const shownWidth = box.current?.querySelector('canvas')?.getBoundingClientRect().width ?? snap.shown?.width ?? turnedWidth;
    void flow.pictureEdits.fill(Math.max(1e-3, shownWidth / turnedWidth));
  };
  return (
    <div className="ql-photo-tool" role="group" aria-label={t('photo.screen.removeObjects')} ref={box}>
      <PaintCanvas
        picture={snap.shown}
        overlay={flow.pictureEdits.removalMask()}
        colours={REMOVAL_COLOURS}
        version={view.version}
        label={t('photo.screen.removeObjects')}
        hint={t(byClicks ? 'photo.screen.removeObjects.pickPicture' : 'photo.screen.removeObjects.picture')}
        {...(byClicks
          ? {
            onClick: (x: number, y: number) => flow.picking.click(x, y, true),
            onBox: (x0: number, y0: number, x1: number, y1: number) => flow.picking.drawBox(x0, y0, x1, y1),
            onHover: (x: number, y: number) => flow.picking.hover(x, y),
            onHoverEnd: () => flow.picking.endHover(),
            box: pick.box,
          }
          : { onStroke: (points: [number, number][]) => flow.pictureEdits.paintRemoval(points) })}
      />
      {pickOffered && (
        <Check label={t('photo.screen.removeObjects.byClicks')} checked={picking} onChange={choosePicking} />
      )}
      {picking && pick.status === 'preparing' && <p role="status">{t('photo.screen.pick.preparing')}</p>}
      {picking && pick.status === 'unavailable' && <p role="status">{t('photo.screen.pick.unavailable')}</p>}
      {!byClicks && <BrushSizes core={core} value={view.size} onChange={(size) => flow.pictureEdits.setRemovalBrush({ size })} />}
      <RadioGroup
        label={t('photo.screen.removeObjects.grow')}
        value={view.growth}
        options={(['none', 'little', 'more'] as const).map((id) => ({ id, label: t(`photo.screen.removeObjects.grow.${id}`) }))}
        onChange={(growth) => flow.pictureEdits.setRemovalBrush({ growth: growth as Growth })}
      />
      {view.status === 'working' && <p role="status">{t(view.slow ? 'photo.screen.slow' : 'photo.screen.removeObjects.working')}</p>}
      {view.status === 'failed' && <p role="alert">{t('photo.screen.removeObjects.failed')}</p>}
      <StepRow
        steps={[
          { label: t('photo.screen.removeObjects.fill'), primary: true, disabled: !view.painted || view.status === 'working', run: fill },
          { label: t('photo.screen.removeObjects.clear'), disabled: !view.painted, run: () => flow.pictureEdits.clearRemovalPaint() },
          { label: t('photo.screen.undo'), disabled: !view.canUndo || view.status === 'working', run: () => void flow.pictureEdits.undoRemoval() },
          { label: t('photo.screen.redo'), disabled: !view.canRedo || view.status === 'working', run: () => void flow.pictureEdits.redoRemoval() },
          {
            label: t('photo.screen.done'),
            run: () => {
              if (picking) choosePicking(false);
              flow.pictureEdits.closeRemoval();
            },
          },
        ]}
      />
    </div>
  );
}

/** Sharpening a small picture, and taking it back. */
export function SharpenControl({ core, flow }: { core: Core; flow: PhotoFlow }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const view = snap.tools.sharpen;
  if (!view.offered && !view.sharpened) return null;
  return (
    <div className="ql-photo-row">
      {view.sharpened ? (
        <button type="button" className="ql-button" onClick={() => void flow.pictureEdits.undoSharpen()}>
          {t('photo.screen.sharpenUndo')}
        </button>
      ) : (
        <button type="button" className="ql-button" disabled={view.status === 'working'} onClick={() => void flow.pictureEdits.sharpen()}>
          {t('photo.screen.sharpen')}
        </button>
      )}
      {view.status === 'working' && <p role="status">{t(view.slow ? 'photo.screen.slow' : 'photo.screen.sharpening')}</p>}
      {view.status === 'failed' && <p role="alert">{t('photo.screen.sharpenFailed')}</p>}
    </div>
  );
}

/** Full picture or line drawing, with the line drawing's settings. */
export function LineControls({ core, flow }: { core: Core; flow: PhotoFlow }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const { state } = snap;
  const edges = snap.tools.edges;
  const lines = state.lines;
  const [moreColours, setMoreColours] = useState(!FIRST_LINE_COLOURS.includes(lines.color));
  const set = (patch: Partial<LineSettings>) => flow.change({ lines: { ...lines, ...patch } });
  const colours = (moreColours ? Object.keys(LINE_COLOURS) : FIRST_LINE_COLOURS) as LineColour[];
  return (
    <>
      <RadioGroup
        label={t('photo.screen.mode')}
        value={state.mode}
        options={(['full', 'lines'] as const).map((id) => ({ id, label: t(`photo.screen.mode.${id}`), disabled: id === 'lines' && edges.status === 'unavailable' }))}
        onChange={(id) => flow.setMode(id as 'full' | 'lines')}
      />
      {edges.status === 'unavailable' && <p role="status">{t('photo.screen.lines.unavailable')}</p>}
      {state.mode === 'lines' && (
        <>
          {edges.status === 'finding' && <p role="status">{t(edges.slow ? 'photo.screen.slow' : 'photo.screen.lines.finding')}</p>}
          <RadioGroup
            label={t('photo.screen.lines.thickness')}
            value={String(lines.thickness)}
            options={['1', '2', '3'].map((id) => ({ id, label: id }))}
            onChange={(id) => set({ thickness: Number(id) as 1 | 2 | 3 })}
          />
          <label className="ql-photo-field">
            <span>{t('photo.screen.lines.color')}</span>
            <select value={lines.color} onChange={(e) => set({ color: e.target.value as LineColour })}>
              {colours.map((id) => (
                <option key={id} value={id}>
                  {t(`photo.screen.lineColor.${id}`)}
                </option>
              ))}
            </select>
          </label>
          <Check label={t('photo.screen.lines.moreColors')} checked={moreColours} disabled={!FIRST_LINE_COLOURS.includes(lines.color)} onChange={setMoreColours} />
          <RadioGroup
            label={t('photo.screen.lines.behind')}
            value={lines.behind}
            options={(['color', 'nothing'] as const).map((id) => ({ id, label: t(`photo.screen.lines.behind.${id}`) }))}
            onChange={(behind) => set({ behind: behind as 'color' | 'nothing' })}
          />
          {lines.behind === 'color' && (
            <label className="ql-photo-field">
              <span>{t('photo.screen.lines.behindColor')}</span>
              <select value={lines.behindColour} onChange={(e) => set({ behindColour: e.target.value as LineSettings['behindColour'] })}>
                {LINE_BACKGROUNDS.map((id) => (
                  <option key={id} value={id}>
                    {t(`photo.screen.fill.${id}`)}
                  </option>
                ))}
              </select>
            </label>
          )}
          <Slider label={t('photo.screen.lines.detail')} min={1} max={10} value={lines.detail} onChange={(detail) => set({ detail })} />
          {flow.picked && <Check label={t('photo.screen.lines.subjectEdge')} checked={lines.subjectEdge} onChange={(subjectEdge) => set({ subjectEdge })} />}
          <Check label={t('photo.screen.lines.cleanTiny')} checked={lines.cleanTiny} onChange={(cleanTiny) => set({ cleanTiny })} />
          <Check label={t('photo.screen.lines.closeGaps')} checked={lines.closeGaps} onChange={(closeGaps) => set({ closeGaps })} />
        </>
      )}
    </>
  );
}

/** The pictures arranged into the one charted: add, remove, arrange, and how much each shows in a stack. */
export function PicturesPanel({ core, flow, onAdd }: { core: Core; flow: PhotoFlow; onAdd(): void }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const set = snap.set;
  if (!set) return null;
  const several = set.layers.length > 1;
  return (
    <div className="ql-photo-tool" role="group" aria-label={t('photo.screen.pictures')}>
      {several && (
        <ul className="ql-photo-pictures">
          {set.layers.map((l) => (
            <li key={l.id} data-layer={l.id}>
              <span>{l.name}</span>
              {set.arrangement === 'stack' && (
                <>
                  <Slider
                    label={t('photo.screen.pictureOpacity', { name: l.name })}
                    min={0}
                    max={100}
                    value={Math.round(l.opacity * 100)}
                    onChange={(v) => flow.changePicture(l.id, { opacity: v / 100 })}
                  />
                  <label className="ql-photo-field">
                    <span>{t('photo.screen.pictureBlend', { name: l.name })}</span>
                    <select value={l.blend} onChange={(e) => flow.changePicture(l.id, { blend: e.target.value as Blend })}>
                      {BLENDS.map((id) => (
                        <option key={id} value={id}>
                          {t(`photo.screen.blend.${id}`)}
                        </option>
                      ))}
                    </select>
                  </label>
                </>
              )}
              <Check
                label={t('photo.screen.pictureFill', { name: l.name })}
                checked={l.fit === 'cover'}
                onChange={(cover) => flow.changePicture(l.id, { fit: cover ? 'cover' : 'contain' })}
              />
              <button type="button" className="ql-button" onClick={() => flow.removePicture(l.id)}>
                {t('photo.screen.removePicture', { name: l.name })}
              </button>
            </li>
          ))}
        </ul>
      )}
      {several && (
        <PlacesView
          aspect={set.aspect}
          places={set.layers.map((l) => ({ id: l.id, name: l.name, place: l.place }))}
          label={(name) => t('photo.screen.picturePlace', { name })}
          hint={t('photo.screen.picturePlace.hint')}
          onPlace={(id, place) => flow.changePicture(id, { place })}
        />
      )}
      {several && (
        <RadioGroup
          label={t('photo.screen.arrangement')}
          value={set.arrangement}
          options={ARRANGEMENTS.map((id) => ({ id, label: t(`photo.screen.arrangement.${id}`) }))}
          onChange={(id) => flow.arrangePictures(id as Arrangement)}
        />
      )}
      {snap.adding ? (
        <p role="status">{t('photo.screen.adding')}</p>
      ) : (
        <button type="button" className="ql-button" onClick={onAdd}>
          {t('photo.screen.addPicture')}
        </button>
      )}
    </div>
  );
}

const PROTECT_COLOURS: OverlayColours = { 255: [240, 190, 40, 120] };

/** The keep brush: paint what to keep sharp, or erase it, with undo and redo. */
export function KeepBrushPanel({ core, flow }: { core: Core; flow: PhotoFlow }) {
  const snap = useSyncExternalStore(flow.subscribe, flow.getSnapshot);
  const { t } = core;
  const [open, setOpen] = useState(false);
  const view = snap.keepBrush;
  if (!open) return <OpenButton label={t('photo.keep.brush')} onOpen={() => setOpen(true)} />;
  return (
    <BrushPanel
      core={core}
      label={t('photo.keep.brush')}
      hint={t('photo.keep.brush.hint')}
      paint={{ picture: snap.shown, overlay: flow.protectOverlay(), colours: PROTECT_COLOURS, version: view.version, onStroke: (points) => flow.paintKeep(points) }}
      mode={{
        label: t('photo.keep.brush.mode'),
        value: view.mode,
        options: (['protect', 'erase'] as const).map((id) => ({ id, label: t(`photo.keep.brush.${id}`) })),
        onChange: (mode) => flow.setKeepBrush({ mode }),
      }}
      size={view.size}
      onSize={(size) => flow.setKeepBrush({ size })}
      steps={[
        { label: t('photo.screen.undo'), disabled: !view.canUndo, run: () => flow.undoKeep() },
        { label: t('photo.screen.redo'), disabled: !view.canRedo, run: () => flow.redoKeep() },
        { label: t('photo.screen.done'), run: () => setOpen(false) },
      ]}
    />
  );
}
