/**
 * "Measure my swatch": a photo of the swatch beside a ruler or a bank card.
 * The ruler and the swatch are looked for, the scale comes from two ruler
 * marks (or the card's four corners), stitches and rows are counted between
 * their marks, and "Use this gauge" sets the chart's gauge as one edit.
 */
import { useEffect, useRef, useState } from 'react';
import { craftTool } from '../../core';
import { photoDecodeMessage, type PictureDecoder, type RgbaPicture } from '../../photo';
import { gaugeSettings, VisionClient, type Box, type CountAnswer, type RulerAnswer } from '../../vision';
import { useGaugeEdit, type SwatchYarn } from '../../vision/apply';
import type { EditorController } from '../canvas/controller';
import { SizeDialogFrame } from '../panels/SizeDialogFrame';
import { PhotoStage, type StageHandle } from './PhotoStage';
import { movableCopy, readToolPhoto } from './photo-intake';
import { cardScale, countMarks, defaultBox, isSmallSwatch, measured, recountFor, rulerScale, START_MARKS, startCard, type Pt } from './gauge-screen';

export const SWATCH_PHOTO_SIDE = 3000;
const RECOUNT_DELAY_MS = 250;
const round1 = (n: number) => Math.round(n * 10) / 10;

type Marks = Record<string, Pt>;

export function GaugeDialog({ ctl, makeClient = () => new VisionClient(), decoder }: { ctl: EditorController; makeClient?: () => VisionClient; decoder?: PictureDecoder }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const settings = gaugeSettings(ctl.props.gaugePhoto);
  const pattern = ctl.doc.pattern;
  const client = useRef<VisionClient | null>(null);
  const newest = useRef(0);
  const lastCounted = useRef<number | null>(null);
  const fileInput = useRef<HTMLInputElement | null>(null);
  const [photo, setPhoto] = useState<RgbaPicture | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [by, setBy] = useState<'ruler' | 'card'>('ruler');
  const [ruler, setRuler] = useState<RulerAnswer | null>(null);
  const [unit, setUnit] = useState<'cm' | 'in'>(pattern.units === 'metric' ? 'cm' : 'in');
  const [distance, setDistance] = useState('2');
  const [marks, setMarks] = useState<Marks>({});
  const [box, setBox] = useState<Box | null>(null);
  const [answers, setAnswers] = useState<{ stitches: CountAnswer | null; rows: CountAnswer | null } | null>(null);
  const [stitches, setStitches] = useState('');
  const [rows, setRows] = useState('');
  const [yarn, setYarn] = useState({ used: '', width: '', height: '' });

  useEffect(() => {
    client.current = makeClient();
    return () => client.current?.dispose();
  }, []);
  const close = () => ctl.store.set({ gaugeOpen: false });

  const card = photo ? ([marks.c0, marks.c1, marks.c2, marks.c3] as [Pt, Pt, Pt, Pt]) : null;
  const cardAnswer = card && card.every(Boolean) ? cardScale(card, settings.tiltPercent) : null;
  const scale = by === 'ruler'
    ? (marks.r0 && marks.r1 ? rulerScale(marks.r0, marks.r1, Number(distance), unit) : null)
    : cardAnswer?.pxPerMm ?? null;

  const fail = (error: unknown) => setProblem(error instanceof Error ? error.message : String(error));

  const takeFile = async (file: File | undefined) => {
    if (!file) return;
    const n = ++newest.current;
    setProblem(null);
    setBusy(t('gauge.reading'));
    try {
      const image = await readToolPhoto(file, SWATCH_PHOTO_SIDE, decoder);
      if (n !== newest.current) return;
      const copy = movableCopy(image);
      await client.current!.call('gaugeStart', { image: copy }, [copy.data.buffer]);
      const found = await client.current!.call<RulerAnswer | null>('gaugeRuler', { unit, settings });
      const swatch = await client.current!.call<Box | null>('gaugeSwatch', { near: found ? [found.a, found.b] : null });
      if (n !== newest.current) return;
      const start = startCard(image.width, image.height);
      const next: Marks = { c0: start[0], c1: start[1], c2: start[2], c3: start[3] };
      if (found) {
        next.r0 = found.a;
        next.r1 = found.b;
        setUnit(found.unit);
        setDistance(String(found.distance));
      } else {
        next.r0 = { x: START_MARKS[0].x * image.width, y: START_MARKS[0].y * image.height };
        next.r1 = { x: START_MARKS[1].x * image.width, y: START_MARKS[1].y * image.height };
      }
      const b = swatch ?? defaultBox(image.width, image.height);
      [next.s0, next.s1] = countMarks(b, null, 'stitches');
      [next.w0, next.w1] = countMarks(b, null, 'rows');
      lastCounted.current = null;
      setPhoto(image);
      setRuler(found);
      setBox(b);
      setAnswers(null);
      setMarks(next);
      setStitches('');
      setRows('');
    } catch (error) {
      if (n === newest.current) setProblem(photoDecodeMessage((k, v) => ctl.t(k, v), error, String(ctl.props.platform ?? '')));
    } finally {
      if (n === newest.current) setBusy(null);
    }
  };

  // Counting runs again, a moment after the scale settles, only when it moved enough.
  useEffect(() => {
    if (!photo || !box || !recountFor(lastCounted.current, scale)) return;
    const timer = setTimeout(() => {
      const n = ++newest.current;
      lastCounted.current = scale;
      setBusy(t('gauge.counting'));
      const fabric = craftTool(pattern.craft) === 'hook' ? 'crochet' : 'knit';
      client.current!.call<{ stitches: CountAnswer | null; rows: CountAnswer | null }>('gaugeCount', { box, pxPerMm: scale, settings, fabric }).then(
        (counted) => {
          if (n !== newest.current) return;
          setAnswers(counted);
          setMarks((m) => {
            const [s0, s1] = countMarks(box, counted.stitches, 'stitches');
            const [w0, w1] = countMarks(box, counted.rows, 'rows');
            return { ...m, s0, s1, w0, w1 };
          });
          if (settings.suggestCounts) {
            if (counted.stitches) setStitches(String(counted.stitches.count));
            if (counted.rows) setRows(String(counted.rows.count));
          }
          setBusy(null);
        },
        (error) => {
          if (n !== newest.current) return;
          fail(error);
          setBusy(null);
        },
      );
    }, RECOUNT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [photo, box, scale]);

  const gauge = marks.s0 && marks.s1 && marks.w0 && marks.w1 ? measured(Number(stitches), [marks.s0, marks.s1], Number(rows), [marks.w0, marks.w1], scale) : null;
  const swatchYarn = (): SwatchYarn | null => {
    const used = Number(yarn.used), width = Number(yarn.width), height = Number(yarn.height);
    return used > 0 && width > 0 && height > 0 ? { yarnUsed: used, width, height, unit } : null;
  };
  const useGauge = () => {
    if (!gauge || !ctl.canEdit()) return;
    ctl.doc.execute(useGaugeEdit(ctl.doc.pattern, gauge.per4in, swatchYarn(), t('gauge.edit')));
    ctl.undoToast(t('gauge.set'));
    close();
  };

  const toFraction = (p: Pt) => ({ x: p.x / photo!.width, y: p.y / photo!.height });
  const handle = (id: string, label: string): StageHandle[] => (marks[id] ? [{ id, label, ...toFraction(marks[id]!) }] : []);
  const handles: StageHandle[] = photo
    ? [
        ...(by === 'ruler'
          ? [...handle('r0', t('gauge.rulerMark', { n: 1 })), ...handle('r1', t('gauge.rulerMark', { n: 2 }))]
          : [0, 1, 2, 3].flatMap((i) => handle(`c${i}`, t('gauge.cardCorner', { n: i + 1 })))),
        ...handle('s0', t('gauge.stitchMark', { n: 1 })), ...handle('s1', t('gauge.stitchMark', { n: 2 })),
        ...handle('w0', t('gauge.rowMark', { n: 1 })), ...handle('w1', t('gauge.rowMark', { n: 2 })),
      ]
    : [];
  const move = (id: string, x: number, y: number) => setMarks((m) => ({ ...m, [id]: { x: x * photo!.width, y: y * photo!.height } }));
  const lowConfidence = !!(answers?.stitches?.lowConfidence || answers?.rows?.lowConfidence);
  const yarnUnit = unit === 'cm' ? t('gauge.meters') : t('gauge.yards');

  return (
    <SizeDialogFrame
      title={t('gauge.title')}
      kind="gauge"
      onCancel={close}
      onConfirm={useGauge}
      actions={
        <>
          <button type="button" onClick={close}>{t('gauge.close')}</button>
          <button type="button" className="ql-button--primary" disabled={!gauge || !ctl.canEdit()} onClick={useGauge}>{t('gauge.use')}</button>
        </>
      }
    >
      <p className="ql-caption">{t('gauge.intro')}</p>
      <input
        ref={fileInput}
        type="file"
        hidden
        accept=".jpg,.jpeg,.png,.webp,.gif,.bmp"
        title={t('gauge.choose')}
        onChange={(ev) => {
          void takeFile(ev.target.files?.[0]);
          ev.target.value = '';
        }}
      />
      <button type="button" onClick={() => fileInput.current?.click()}>{photo ? t('gauge.another') : t('gauge.choose')}</button>
      {busy && <p role="status">{busy}</p>}
      {problem && <p role="alert">{problem}</p>}
      {photo && (
        <>
          <div role="radiogroup" aria-label={t('gauge.scaleBy')}>
            {(['ruler', 'card'] as const).map((w) => (
              <label key={w}>
                <input type="radio" name="gauge-by" checked={by === w} onChange={() => setBy(w)} />
                {t(w === 'ruler' ? 'gauge.byRuler' : 'gauge.byCard')}
              </label>
            ))}
          </div>
          {by === 'ruler' ? (
            <>
              <p className="ql-caption">{ruler ? t('gauge.rulerFound') : t('gauge.noRuler')}</p>
              <label>
                {t('gauge.distance')}
                <input type="number" min="0" step="0.1" value={distance} onChange={(ev) => setDistance(ev.target.value)} />
              </label>
              <label>
                {t('gauge.unit')}
                <select value={unit} onChange={(ev) => setUnit(ev.target.value === 'in' ? 'in' : 'cm')}>
                  <option value="cm">{t('gauge.cm')}</option>
                  <option value="in">{t('gauge.in')}</option>
                </select>
              </label>
              {scale === null && <p role="alert">{t('gauge.marksTooClose')}</p>}
            </>
          ) : (
            <>
              <p className="ql-caption">{t('gauge.cardHint')}</p>
              {cardAnswer?.tilted && <p role="alert">{t('gauge.tilted')}</p>}
            </>
          )}
          <p className="ql-caption">{t('gauge.moveHint')}</p>
          <PhotoStage
            photo={photo}
            label={t('gauge.photo')}
            marks={{
              boxes: box ? [{ x: box.x / photo.width, y: box.y / photo.height, width: box.width / photo.width, height: box.height / photo.height, colour: '#27ae60' }] : [],
              joins: [
                ...(by === 'ruler' ? [{ from: 'r0', to: 'r1', colour: '#2f80ed' }] : [['c0', 'c1'], ['c1', 'c2'], ['c2', 'c3'], ['c3', 'c0']].map(([from, to]) => ({ from: from!, to: to!, colour: '#2f80ed' }))),
                { from: 's0', to: 's1', colour: '#f2994a' },
                { from: 'w0', to: 'w1', colour: '#bb6bd9' },
              ],
            }}
            handles={handles}
            onMove={move}
          />
          <p className="ql-caption">{t('gauge.countHelp')}</p>
          <label>
            {t('gauge.stitches')}
            <input type="number" min="1" step="1" value={stitches} onChange={(ev) => setStitches(ev.target.value)} />
          </label>
          <label>
            {t('gauge.rows')}
            <input type="number" min="1" step="1" value={rows} onChange={(ev) => setRows(ev.target.value)} />
          </label>
          {lowConfidence && settings.suggestCounts && <p className="ql-caption">{t('gauge.lowConfidence')}</p>}
          {box && isSmallSwatch(box, scale, settings.smallSwatchIn) && <p className="ql-caption">{t('gauge.small', { inches: settings.smallSwatchIn })}</p>}
          {gauge && (
            <p role="status">
              {t('gauge.result', {
                stitches: round1(gauge.per10cm.stitches), rows: round1(gauge.per10cm.rows),
                stitches4: round1(gauge.per4in.stitches), rows4: round1(gauge.per4in.rows),
              })}
            </p>
          )}
          <fieldset>
            <legend>{t('gauge.yarnOptional')}</legend>
            <label>
              {t('gauge.yarnUsed', { unit: yarnUnit })}
              <input type="number" min="0" step="0.1" value={yarn.used} onChange={(ev) => setYarn({ ...yarn, used: ev.target.value })} />
            </label>
            <label>
              {t('gauge.width', { unit: t(unit === 'cm' ? 'gauge.cm' : 'gauge.in') })}
              <input type="number" min="0" step="0.1" value={yarn.width} onChange={(ev) => setYarn({ ...yarn, width: ev.target.value })} />
            </label>
            <label>
              {t('gauge.height', { unit: t(unit === 'cm' ? 'gauge.cm' : 'gauge.in') })}
              <input type="number" min="0" step="0.1" value={yarn.height} onChange={(ev) => setYarn({ ...yarn, height: ev.target.value })} />
            </label>
          </fieldset>
        </>
      )}
    </SizeDialogFrame>
  );
}
