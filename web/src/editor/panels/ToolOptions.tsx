/**
 * The current tool's options in the side panel's default view: the general
 * options of draw, fill, erase, select, pick and shapes, and the panels of
 * the fractional-stitch, backstitch and no-stitch tools.
 */
import { allowsNoStitchMarks, backstitchOf, fractionalOf, hasNoStitchMarks } from '../../core';
import { BRUSH_SIZES, type EditorController } from '../canvas/controller';
import { useDocumentRevision, useUiState } from '../react-bindings';
import {
  brushHint, FRACTIONAL_KINDS, hasTextLayers, NO_STITCH_MODE_VALUES, NO_STITCH_SIZE_VALUES, offersEraseTo, sameColorShape, selectShapeTile,
  setToolOption, shownEraseTo, smartSelectOffered, THING_GROW, toolHead, toolPanelOf,
} from './tool-options';
import { ColorRow, PanelHead, Segmented, Switch, type Choice } from './ToolOptionsControls';
import { endBackstitchChain } from '../tools/stitches';
import { chartHasPhoto } from '../tools/thing-select';
import { GradientPanel } from './GradientPanel';
import { ObjectEffectsBlock } from './ObjectEffectsBlock';
import { noStitchCount } from '../tools/no-stitch';
import { documentPieces, renamePiece } from '../no-stitch-pieces';
import type { EditorUiState } from '../ui-store';

type Run = (id: string, args?: Record<string, unknown>) => void;

export interface ToolOptionsProps {
  ctl: EditorController;
  run: Run;
  enabled: (id: string) => boolean;
}

/** The panel for the current tool, or nothing for tools whose panels come with their own features. */
export function ToolOptions(props: ToolOptionsProps) {
  const tool = useUiState(props.ctl.store, (s) => s.tool);
  useDocumentRevision(props.ctl.doc);
  const panel = toolPanelOf(tool);
  const label = props.ctl.t('opt.panel.label', { tool: props.ctl.t(`editor.tool.${tool}`) });
  if (!panel) return null;
  return (
    <section className="ql-opt" aria-label={label} data-tool={tool}>
      {panel === 'general' && <GeneralOptions {...props} />}
      {panel === 'fractional' && <FractionalPanel {...props} />}
      {panel === 'backstitch' && <BackstitchPanel {...props} />}
      {panel === 'noStitch' && <NoStitchPanel {...props} />}
      {panel === 'gradient' && <GradientPanel ctl={props.ctl} />}
    </section>
  );
}

type Setter = (key: string, value: unknown) => void;

function GeneralOptions({ ctl }: ToolOptionsProps) {
  const s = useUiState(ctl.store);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const set: Setter = (key, value) => void setToolOption(ctl, key, value);
  const head = toolHead(ctl, s.tool);
  const craft = ctl.doc.pattern.craft;
  const words = { cellsPlural: t(`noun.cellsPlural.${craft}`), cell: t(`noun.cell.${craft}`) };
  return (
    <>
      <PanelHead title={head.title} hint={head.hint} />
      {s.tool === 'draw' && (
        <>
          <ColorRow ctl={ctl} noneKey="opt.color.none" />
          {hasTextLayers(ctl) && <p className="ql-caption">{t('opt.textHint')}</p>}
          <MirrorOptions ctl={ctl} s={s} />
          <Switch label={t('opt.straightLines')} checked={s.straightLines} onChange={(v) => set('straightLines', v)} />
          <BrushSize ctl={ctl} s={s} />
        </>
      )}
      {s.tool === 'fill' && (
        <>
          <ColorRow ctl={ctl} noneKey="opt.color.none" />
          <Segmented
            label={t('opt.fill')}
            value={s.fillEverywhere ? 'everywhere' : 'touching'}
            choices={[
              { value: 'touching', label: t('opt.fill.touching', words) },
              { value: 'everywhere', label: t('opt.fill.everywhere', words) },
            ]}
            onChange={(v) => set('fillEverywhere', v === 'everywhere')}
          />
          <MirrorOptions ctl={ctl} s={s} />
          {ctl.advanced && <Switch label={t('opt.fill.diagonals')} checked={s.fillDiagonals} onChange={(v) => set('fillDiagonals', v)} />}
        </>
      )}
      {s.tool === 'erase' && (
        <>
          <MirrorOptions ctl={ctl} s={s} />
          <Switch label={t('opt.straightLines')} checked={s.straightLines} onChange={(v) => set('straightLines', v)} />
          <Switch label={t('opt.erase.onlyCurrent')} checked={s.eraseOnlyCurrent} onChange={(v) => set('eraseOnlyCurrent', v)} />
          {offersEraseTo(ctl.advanced, craft) && (
            <Segmented
              label={t('opt.erase.to')}
              value={shownEraseTo(s.eraseTo)}
              choices={[
                { value: 'background', label: t('opt.erase.background') },
                { value: 'noStitch', label: t('opt.erase.noStitch') },
              ]}
              onChange={(v) => set('eraseTo', v)}
            />
          )}
          <BrushSize ctl={ctl} s={s} />
        </>
      )}
      {s.tool === 'select' && <SelectOptions ctl={ctl} s={s} />}
      {s.tool === 'pick' && <Switch label={t('opt.pick.return')} checked={s.pickReturn} onChange={(v) => set('pickReturn', v)} />}
      {s.tool === 'shapes' && (
        <>
          <ColorRow ctl={ctl} noneKey="opt.color.none" />
          <Segmented
            label={t('opt.shape.kind')}
            value={s.shapeKind as 'line' | 'rectangle' | 'oval'}
            choices={(['line', 'rectangle', 'oval'] as const).map((k) => ({ value: k, label: t(`opt.shape.${k}`) }))}
            onChange={(v) => set('shapeKind', v)}
          />
          {s.shapeKind !== 'line' && (
            <Segmented
              label={t('opt.shape.fill')}
              value={s.shapeFilled ? 'filled' : 'outline'}
              choices={[{ value: 'outline', label: t('opt.shape.outline') }, { value: 'filled', label: t('opt.shape.filled') }]}
              onChange={(v) => set('shapeFilled', v === 'filled')}
            />
          )}
          <Switch label={t('opt.shape.keepEven')} checked={s.shapeKeepEven} onChange={(v) => set('shapeKeepEven', v)} />
          {s.shapeKind !== 'line' && <Switch label={t('opt.shape.fromCenter')} checked={s.shapeFromCenter} onChange={(v) => set('shapeFromCenter', v)} />}
          <MirrorOptions ctl={ctl} s={s} />
          <ObjectEffectsBlock ctl={ctl} value={s.shapeEffects} fillKey={s.currentKey} onChange={(effects) => ctl.store.set({ shapeEffects: effects })} />
        </>
      )}
    </>
  );
}

function MirrorOptions({ ctl, s }: { ctl: EditorController; s: EditorUiState }) {
  const t = (key: string) => ctl.t(key);
  return (
    <>
      <Switch label={t('opt.mirror')} checked={s.mirror !== 'off'} onChange={(on) => ctl.setMirror(on ? s.lastMirror : 'off')} />
      {s.mirror !== 'off' && (
        <Segmented
          label={t('opt.mirror.direction')}
          value={s.mirror}
          choices={(['leftRight', 'topBottom', 'both'] as const).map((m) => ({ value: m, label: t(`opt.mirror.${m}`) }))}
          onChange={(v) => void setToolOption(ctl, 'mirror', v)}
        />
      )}
    </>
  );
}

function BrushSize({ ctl, s }: { ctl: EditorController; s: EditorUiState }) {
  return (
    <>
      <Segmented
        label={ctl.t('opt.brushSize')}
        value={s.brushSize}
        choices={BRUSH_SIZES.map((n) => ({ value: n, label: String(n) }))}
        onChange={(n) => void setToolOption(ctl, 'brushSize', n)}
      />
      <p className="ql-caption">{brushHint(ctl, s.brushSize)}</p>
    </>
  );
}

function SelectOptions({ ctl, s }: { ctl: EditorController; s: EditorUiState }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const set: Setter = (key, value) => void setToolOption(ctl, key, value);
  const smart = smartSelectOffered(ctl);
  const tile = selectShapeTile(s.selectShape);
  const thing = tile === 'thing' && smart;
  const hasPhoto = thing && chartHasPhoto(ctl);
  const looksAt = hasPhoto ? s.thingLooksAt : 'chart';
  const shapes: Choice<string>[] = [
    { value: 'box', label: t('opt.select.box') },
    { value: 'lasso', label: t('opt.select.lasso') },
    { value: 'sameColor', label: t('opt.select.sameColor') },
    ...(smart ? [{ value: 'thing', label: t('opt.select.thing') }] : []),
  ];
  const chooseTile = (v: string) => set('selectShape', v === 'sameColor' ? sameColorShape(s.selectShape) : v);
  return (
    <>
      <Segmented
        label={t('opt.select.mode')}
        value={s.selectMode}
        choices={(['new', 'add', 'remove'] as const).map((m) => ({ value: m, label: t(`opt.select.${m}`) }))}
        onChange={(v) => set('selectMode', v)}
      />
      {ctl.advanced ? (
        <>
          <Segmented label={t('opt.select.shape')} tiles value={tile} choices={shapes} onChange={chooseTile} />
          {tile === 'sameColor' && (
            <Segmented
              label={t('opt.select.sameColorHow')}
              value={s.selectShape}
              choices={[{ value: 'wandTouching', label: t('opt.select.touching') }, { value: 'wandEverywhere', label: t('opt.select.everywhere') }]}
              onChange={(v) => set('selectShape', v)}
            />
          )}
        </>
      ) : smart ? (
        <Segmented
          label={t('opt.select.by')}
          value={tile === 'thing' ? 'thing' : 'box'}
          choices={[{ value: 'box', label: t('opt.select.box') }, { value: 'thing', label: t('opt.select.thing') }]}
          onChange={(v) => set('selectShape', v)}
        />
      ) : null}
      {thing && (
        <>
          <p className="ql-caption" role="status">
            {s.thingStatus === 'preparing' ? t('opt.thing.preparing') : s.thingStatus === 'unavailable' ? t('opt.thing.unavailable') : t('opt.thing.hint')}
          </p>
          {ctl.advanced && (
            <>
              <Segmented
                label={t('opt.thing.looksAt')}
                value={looksAt}
                choices={[...(hasPhoto ? [{ value: 'photo', label: t('opt.thing.photo') }] : []), { value: 'chart', label: t('opt.thing.chart') }]}
                onChange={(v) => set('thingLooksAt', v)}
              />
              <GrowStepper ctl={ctl} value={s.thingGrow} />
            </>
          )}
        </>
      )}
    </>
  );
}

function GrowStepper({ ctl, value }: { ctl: EditorController; value: number }) {
  const set = (n: number) => void setToolOption(ctl, 'thingGrow', n);
  return (
    <div className="ql-opt__field">
      <span className="ql-opt__label" id="ql-opt-grow">{ctl.t('opt.thing.grow')}</span>
      <div className="ql-opt__stepper" role="group" aria-labelledby="ql-opt-grow">
        <button type="button" aria-label={ctl.t('opt.thing.growLess')} disabled={value <= THING_GROW.min} onClick={() => set(value - 1)}>−</button>
        <output aria-live="polite">{value}</output>
        <button type="button" aria-label={ctl.t('opt.thing.growMore')} disabled={value >= THING_GROW.max} onClick={() => set(value + 1)}>+</button>
      </div>
    </div>
  );
}

function FractionalPanel({ ctl }: ToolOptionsProps) {
  const s = useUiState(ctl.store);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const count = fractionalOf(ctl.doc.pattern).size;
  return (
    <>
      <PanelHead title={t('opt.fractional.title')} hint={ctl.canEdit() ? t('opt.fractional.meta') : t('opt.readOnly')} />
      <ColorRow ctl={ctl} noneKey="opt.color.pickFirst" />
      <Segmented
        label={t('opt.fractional.piece')}
        value={s.fractionalKind}
        choices={FRACTIONAL_KINDS.map((k) => ({ value: k, label: t(`tools.fractional.${k}`) }))}
        onChange={(v) => void setToolOption(ctl, 'fractionalKind', v)}
      />
      <Switch label={t('opt.fractional.merge')} checked={s.fractionalMerge} onChange={(v) => void setToolOption(ctl, 'fractionalMerge', v)} />
      {count > 0 && <p className="ql-caption">{t('opt.fractional.count', { count })}</p>}
    </>
  );
}

function BackstitchPanel({ ctl }: ToolOptionsProps) {
  const s = useUiState(ctl.store);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const count = backstitchOf(ctl.doc.pattern).size;
  return (
    <>
      <PanelHead title={t('opt.backstitch.title')} hint={ctl.canEdit() ? t('opt.backstitch.meta') : t('opt.readOnly')} />
      <ColorRow ctl={ctl} noneKey="opt.color.pickFirst" />
      <Switch label={t('opt.backstitch.chain')} checked={s.backstitchChain} onChange={(v) => void setToolOption(ctl, 'backstitchChain', v)} />
      {s.backstitchAnchor !== null && (
        <button type="button" className="ql-opt__action" onClick={() => endBackstitchChain(ctl)}>{t('opt.backstitch.finish')}</button>
      )}
      {count > 0 && <p className="ql-caption">{t('opt.backstitch.count', { count })}</p>}
    </>
  );
}

function NoStitchPanel({ ctl, run, enabled }: ToolOptionsProps) {
  const s = useUiState(ctl.store);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  if (!allowsNoStitchMarks(ctl.doc.pattern.craft)) return null;
  const sized = s.noStitchMode === 'highlight' || s.noStitchMode === 'unmark';
  const count = noStitchCount(ctl);
  return (
    <>
      <PanelHead title={t('opt.noStitch.title')} hint={ctl.canEdit() ? t('opt.noStitch.hint') : t('opt.readOnly')}>
        <button
          type="button"
          className="ql-opt__eye"
          aria-pressed={s.showNoStitch}
          aria-label={t(s.showNoStitch ? 'opt.noStitch.hide' : 'opt.noStitch.show')}
          title={t(s.showNoStitch ? 'opt.noStitch.hide' : 'opt.noStitch.show')}
          onClick={() => run('view.noStitch')}
        >
          {s.showNoStitch ? '◉' : '○'}
        </button>
      </PanelHead>
      <Segmented
        label={t('opt.noStitch.how')}
        tiles
        value={s.noStitchMode}
        choices={NO_STITCH_MODE_VALUES.map((m) => ({ value: m, label: t(`opt.noStitch.${m}`), help: t(`opt.noStitch.${m}.help`) }))}
        onChange={(v) => void setToolOption(ctl, 'noStitchMode', v)}
      />
      <Segmented
        label={t('opt.noStitch.size')}
        value={s.noStitchSize}
        disabled={!sized}
        choices={NO_STITCH_SIZE_VALUES.map((n) => ({ value: n, label: String(n) }))}
        onChange={(n) => void setToolOption(ctl, 'noStitchSize', n)}
      />
      {sized && <p className="ql-caption">{t('opt.noStitch.sizeValue', { n: s.noStitchSize })}</p>}
      {hasNoStitchMarks(ctl.doc.pattern) && (
        <>
          <NoStitchPieces ctl={ctl} />
          <p className="ql-caption">{t('opt.noStitch.count', { count })}</p>
          <button type="button" className="ql-opt__action" disabled={!enabled('noStitch.clearUnder')} onClick={() => run('noStitch.clearUnder')}>
            {t('opt.noStitch.clearUnder')}
          </button>
        </>
      )}
    </>
  );
}

/** The pieces the marks divide the chart into, with the names the written rows use, or why there are none. */
function NoStitchPieces({ ctl }: { ctl: EditorController }) {
  const answer = documentPieces(ctl.doc);
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  if (!answer) return null;
  if ('reason' in answer) return <p className="ql-caption">{t(`opt.noStitch.reason.${answer.reason}`)}</p>;
  const canEdit = ctl.canEdit();
  return (
    <div className="ql-opt__field">
      <h3 className="ql-opt__label" id="ql-opt-pieces">{t('opt.noStitch.pieces')}</h3>
      <p className="ql-caption">{t('opt.noStitch.piecesCount', { count: answer.pieces.length })}</p>
      <ul className="ql-opt__pieces" aria-labelledby="ql-opt-pieces">
        {answer.pieces.map((p) => (
          <li key={`${p.index}:${p.name}`}>
            <span className="ql-opt__tag" aria-hidden="true">{p.tag}</span>
            <input
              aria-label={t('opt.noStitch.pieceName', { tag: p.tag })}
              defaultValue={p.named ? p.name : ''}
              placeholder={p.defaultName}
              maxLength={60}
              disabled={!canEdit}
              onBlur={(ev) => renamePiece(ctl, p, ev.target.value)}
              onKeyDown={(ev) => {
                ev.stopPropagation();
                if (ev.key === 'Enter') renamePiece(ctl, p, ev.currentTarget.value);
              }}
            />
            <span className="ql-caption">
              {p.fromRow === p.toRow ? t('opt.noStitch.row', { from: p.fromRow }) : t('opt.noStitch.rows', { from: p.fromRow, to: p.toRow })}
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}
