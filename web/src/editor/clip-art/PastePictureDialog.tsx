/**
 * "Paste picture": a picture turned into squares with a live preview
 * (brightness, contrast, width and colours, 220 ms after the last change),
 * then pasted as a floating piece through the editor's picture landing.
 */
import { useEffect, useRef, useState } from 'react';
import { clipArtConverter, type ArtConverter, type ArtResult } from '../../clip-art';
import { craftPhotoDefaults, decodePhoto, photoDecodeMessage, type RgbaPicture } from '../../photo';
import type { EditorController } from '../canvas/controller';
import { landPastedPicture } from '../picture-paste';
import { BlockPicture } from './ArtPictures';
import { artBlock } from './art-block';
import { targetOf } from './clip-art-insert';
import { ModalFrame } from './ModalFrame';
import './clip-art.css';

export const PREVIEW_DELAY_MS = 220;
const MAX_PASTE_COLOURS = 32;

/** The starting width: a third of the chart's columns, at least 1 and at most all of them. */
export const startWidth = (cols: number): number => Math.min(cols, Math.max(1, Math.round(cols / 3)));

/** The picture's bytes named by their SHA-256, so two files of one name never share a preview. */
async function bytesHash(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>);
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

const converters = new WeakMap<EditorController, ArtConverter>();
function pasteConverter(ctl: EditorController): ArtConverter {
  let c = converters.get(ctl);
  if (!c) {
    c = clipArtConverter();
    converters.set(ctl, c);
  }
  return c;
}

interface Decoded {
  image: RgbaPicture | null;
  error: unknown;
  hash: string;
}

export function PastePictureDialog({ ctl, file }: { ctl: EditorController; file: File }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const pattern = ctl.doc.pattern;
  const cols = pattern.grid.cols;
  const [brightness, setBrightness] = useState(0);
  const [contrast, setContrast] = useState(0);
  const [width, setWidth] = useState(startWidth(cols));
  const [colours, setColours] = useState(() => craftPhotoDefaults(pattern.craft).maxColors);
  const [decoded, setDecoded] = useState<Decoded | null>(null);
  const [preview, setPreview] = useState<ArtResult | null>(null);
  const [busy, setBusy] = useState(false);
  const rawUrl = useRef<string | null>(null);
  const [raw, setRaw] = useState<string | null>(null);
  const request = useRef(0);

  // A new file: settings back to their start, the file shown as it is while it is decoded.
  useEffect(() => {
    let live = true;
    setBrightness(0);
    setContrast(0);
    setWidth(startWidth(cols));
    setColours(craftPhotoDefaults(pattern.craft).maxColors);
    setDecoded(null);
    setPreview(null);
    rawUrl.current = URL.createObjectURL(file);
    setRaw(rawUrl.current);
    void (async () => {
      let bytes: Uint8Array;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (error) {
        if (live) setDecoded({ image: null, error, hash: '' });
        return;
      }
      const hash = await bytesHash(bytes);
      try {
        const photo = await decodePhoto(bytes, file.name, { workMaxSide: 1024, displayMaxSide: 512 });
        if (live) setDecoded({ image: photo.image, error: null, hash });
      } catch (error) {
        if (live) setDecoded({ image: null, error, hash });
      }
    })();
    return () => {
      live = false;
      if (rawUrl.current) URL.revokeObjectURL(rawUrl.current);
    };
  }, [file]);

  const options = { width, maxColors: colours, brightness, contrast };
  const keyTail = `${width}|${colours}|${brightness}|${contrast}`;
  useEffect(() => {
    const image = decoded?.image;
    if (!image) return;
    const n = ++request.current;
    const timer = setTimeout(() => {
      const copy = { width: image.width, height: image.height, data: image.data.slice() };
      pasteConverter(ctl).convert(copy, targetOf(ctl), options, `preview|${decoded.hash}|${keyTail}`).then(
        (result) => {
          if (request.current === n) setPreview(result);
        },
        () => {}, // A failed preview leaves the last one.
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [decoded, keyTail]);

  const close = () => ctl.store.set({ pastePicture: null });
  const paste = async () => {
    const image = decoded?.image;
    if (!image) {
      ctl.toast(decoded ? photoDecodeMessage((k, v) => ctl.t(k, v), decoded.error, String(ctl.props.platform ?? '')) : ctl.t('error.photoUnreadable'));
      close();
      return;
    }
    setBusy(true);
    try {
      const copy = { width: image.width, height: image.height, data: image.data.slice() };
      const result = await pasteConverter(ctl).convert(copy, targetOf(ctl), options, `paste|${decoded.hash}|${keyTail}|${Date.now()}`);
      landPastedPicture(ctl, artBlock(result, ctl.doc.pattern.palette, (id) => ctl.t(`colorName.${id}`)));
    } catch (error) {
      ctl.toast(error instanceof Error ? error.message : String(error));
      close();
    }
  };

  const craft = pattern.craft;
  const noun = t(width === 1 ? `noun.cell.${craft}` : `noun.cellsPlural.${craft}`);
  const slider = (label: string, value: number, min: number, max: number, set: (n: number) => void, text?: string, autofocus?: boolean) => (
    <label className="ql-clipart__row">
      {label}
      <input type="range" min={min} max={max} step={1} value={value} disabled={busy} aria-valuetext={text} {...(autofocus ? { 'data-autofocus': true } : {})}
        onChange={(ev) => set(Number(ev.target.value))} />
      {text ?? value}
    </label>
  );
  return (
    <ModalFrame title={t('pastePicture.title')} kind="pastePicture" closeLabel={t('pastePicture.close')} onClose={close} busy={busy}>
      <div className="ql-clipart__preview" role="img" aria-label={t('pastePicture.preview')}>
        {preview ? <BlockPicture result={preview} aspect={pattern.grid.cellAspect || 1} /> : raw && <img alt="" src={raw} style={{ maxWidth: '100%', maxHeight: '100%' }} />}
      </div>
      {slider(t('pastePicture.brightness'), brightness, -100, 100, setBrightness, undefined, true)}
      {slider(t('pastePicture.contrast'), contrast, -100, 100, setContrast)}
      {slider(t('pastePicture.width'), width, 1, Math.max(1, cols), setWidth, t('pastePicture.widthValue', { count: width, noun }))}
      {slider(t('pastePicture.colors'), colours, 1, MAX_PASTE_COLOURS, setColours, t('pastePicture.colorsValue', { count: colours }))}
      <p>{t('pastePicture.approximate')}</p>
      <div className="ql-clipart__row">
        <button type="button" disabled={busy} onClick={close}>{t('pastePicture.cancel')}</button>
        <button type="button" className="ql-primary" disabled={busy} onClick={() => void paste()}>{t(busy ? 'pastePicture.converting' : 'pastePicture.paste')}</button>
      </div>
    </ModalFrame>
  );
}
