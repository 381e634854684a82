/**
 * "Import your own…": a picked or dropped graphic checked and read, converted
 * to fit within the chosen size by a converter of its own that needs a
 * worker (closed with the view), previewed at the chart's square shape, and
 * inserted as a floating piece named after the file. Only the newest pick counts.
 */
import { useEffect, useRef, useState } from 'react';
import {
  clipArtConverter, conversionKindOf, GRAPHIC_ACCEPT, importKindOf, readGraphicFile,
  type ArtConverter, type ArtResult, type GraphicImportKind
} from '../../clip-art';
import type { RgbaPicture as RgbaPictureOf } from '../../photo';
import type { EditorController } from '../canvas/controller';
import { BlockPicture } from './ArtPictures';
import { craftLimits, IMPORT_SIZES, placeStamp, targetOf } from './clip-art-insert';

type T = (key: string, vars?: Record<string, string | number>) => string;
type Phase =
  | { kind: 'idle' }
  | { kind: 'working' }
  | { kind: 'failed'; error: GraphicImportKind }
  | { kind: 'ready'; result: ArtResult };

export function ImportView({ ctl, t, dropped, onInserted }: { ctl: EditorController; t: T; dropped: { file: File; n: number } | null; onInserted: () => void }) {
  const [size, setSize] = useState(24);
  const [phase, setPhase] = useState<Phase>({ kind: 'idle' });
  const [file, setFile] = useState<File | null>(null);
  const picture = useRef<RgbaPictureOf | null>(null);
  const pick = useRef(0);
  const converter = useRef<ArtConverter | null>(null);
  const input = useRef<HTMLInputElement | null>(null);
  useEffect(() => {
    converter.current = clipArtConverter({ requireWorker: true });
    return () => {
      converter.current?.dispose();
      converter.current = null;
    };
  }, []);

  const convert = async (n: number, fitWithin: number) => {
    const image = picture.current;
    const conv = converter.current;
    if (!image || !conv) return;
    setPhase({ kind: 'working' });
    const copy = { width: image.width, height: image.height, data: image.data.slice() };
    const { maxColors } = craftLimits(ctl);
    try {
      const result = await conv.convert(copy, targetOf(ctl), { width: fitWithin, height: fitWithin, maxColors }, `import|${n}|${fitWithin}|${maxColors}|${Date.now()}`);
      if (pick.current !== n) return;
      const kind = conversionKindOf(null, result);
      setPhase(kind === 'empty' ? { kind: 'failed', error: 'empty' } : { kind: 'ready', result });
    } catch (error) {
      if (pick.current === n) setPhase({ kind: 'failed', error: conversionKindOf(error) });
    }
  };

  const choose = async (chosen: File) => {
    const n = ++pick.current;
    setFile(chosen);
    picture.current = null;
    setPhase({ kind: 'working' });
    try {
      const image = await readGraphicFile(chosen);
      if (pick.current !== n) return;
      picture.current = image;
      await convert(n, size);
    } catch (error) {
      if (pick.current === n) setPhase({ kind: 'failed', error: importKindOf(error) });
    }
  };

  useEffect(() => {
    if (dropped) void choose(dropped.file);
    // A new drop is a new pick.
  }, [dropped?.n]);

  const craft = ctl.doc.pattern.craft;
  const noun = (n: number) => t(n === 1 ? `noun.cell.${craft}` : `noun.cellsPlural.${craft}`);
  const insert = () => {
    if (phase.kind !== 'ready' || !file) return;
    placeStamp(ctl, phase.result, file.name);
    onInserted();
  };

  return (
    <div className="ql-clipart__detail" data-view="import">
      <input ref={input} type="file" accept={GRAPHIC_ACCEPT} hidden tabIndex={-1}
        onChange={(ev) => { const f = ev.target.files?.[0]; ev.target.value = ''; if (f) void choose(f); }} />
      <button type="button" data-autofocus onClick={() => input.current?.click()}>{t('clipArt.import.choose')}</button>
      <p>{t('clipArt.import.drop')}</p>
      <label>
        {t('clipArt.import.fit')}{' '}
        <select value={size} onChange={(ev) => { const s = Number(ev.target.value); setSize(s); if (picture.current) void convert(pick.current, s); }}>
          {IMPORT_SIZES.map((s) => <option key={s} value={s}>{t('clipArt.import.fitSize', { cols: s, rows: s, noun: noun(s) })}</option>)}
        </select>
      </label>
      {phase.kind === 'working' && <p role="status">{t('clipArt.import.working')}</p>}
      {phase.kind === 'failed' && (
        <>
          <p role="alert" className="ql-clipart__error">{t(`clipArt.import.error.${phase.error}`)}</p>
          {phase.error === 'convert' && picture.current && <button type="button" onClick={() => void convert(pick.current, size)}>{t('clipArt.import.retry')}</button>}
        </>
      )}
      {phase.kind === 'ready' && file && (
        <>
          <div className="ql-clipart__preview" role="img" aria-label={t('clipArt.import.preview', { name: file.name })}>
            <BlockPicture result={phase.result} aspect={ctl.doc.pattern.grid.cellAspect || 1} />
          </div>
          <p>{t('clipArt.import.fitSize', { cols: phase.result.cols, rows: phase.result.rows, noun: noun(phase.result.cols * phase.result.rows) })}</p>
          <button type="button" className="ql-primary" onClick={insert}>{t('clipArt.insert')}</button>
        </>
      )}
    </div>
  );
}
