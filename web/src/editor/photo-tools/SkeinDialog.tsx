/**
 * "Match to my skein": a photo of the skein on white paper, the paper and the
 * yarn found (or tapped), the colour corrected for the light, then "Set this
 * color" on the chosen palette colour (or a new "My skein") as one edit, or
 * "Find the closest shade" in the shade picker. Only the newest answer shows.
 */
import { useEffect, useRef, useState } from 'react';
import { paletteEntry } from '../../core';
import { photoDecodeMessage, type PictureDecoder, type RgbaPicture } from '../../photo';
import { skeinSettings, VisionClient, type SkeinSnapshot } from '../../vision';
import { skeinColorEdit } from '../../vision/apply';
import type { EditorController } from '../canvas/controller';
import { SizeDialogFrame } from '../panels/SizeDialogFrame';
import { PhotoStage } from './PhotoStage';
import { movableCopy, readToolPhoto } from './photo-intake';
import { noteKeys, offeredColour, rgbCss, rgbHex, tapTargetAfter, type TapTarget } from './skein-screen';

export const SKEIN_PHOTO_SIDE = 1600;

export function SkeinDialog({ ctl, colorKey, makeClient = () => new VisionClient(), decoder }: { ctl: EditorController; colorKey: number | null; makeClient?: () => VisionClient; decoder?: PictureDecoder }) {
  const t = (key: string, vars?: Record<string, string | number>) => ctl.t(key, vars);
  const client = useRef<VisionClient | null>(null);
  const newest = useRef(0);
  const fileInput = useRef<HTMLInputElement | null>(null);
  const [photo, setPhoto] = useState<RgbaPicture | null>(null);
  const [snapshot, setSnapshot] = useState<SkeinSnapshot | null>(null);
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [target, setTarget] = useState<TapTarget>('yarn');
  const [cross, setCross] = useState({ x: 0.5, y: 0.5 });
  const [cluster, setCluster] = useState<number | null>(null);
  const [asPhotographed, setAsPhotographed] = useState(false);
  const settings = skeinSettings(ctl.props.skeinMatch);

  useEffect(() => {
    client.current = makeClient();
    return () => client.current?.dispose();
  }, []);

  const close = () => ctl.store.set({ skeinFor: null });
  const entry = colorKey === null ? undefined : paletteEntry(ctl.doc.pattern, colorKey);

  /** Sends one request; an answer to an older one is dropped. */
  const ask = async (op: string, fields: Record<string, unknown>, transfer: Transferable[] = [], tapped: TapTarget | null = null) => {
    const n = ++newest.current;
    setBusy(true);
    setProblem(null);
    try {
      const answer = await client.current!.call<SkeinSnapshot>(op, { ...fields, mode: 'full', settings }, transfer);
      if (n !== newest.current) return;
      setSnapshot(answer);
      setCluster(answer.result?.variegated ? 0 : null);
      setTarget((current) => tapTargetAfter(answer, tapped, current));
    } catch (error) {
      if (n === newest.current) setProblem(error instanceof Error ? error.message : String(error));
    } finally {
      if (n === newest.current) setBusy(false);
    }
  };

  const takeFile = async (file: File | undefined) => {
    if (!file) return;
    const n = ++newest.current;
    setBusy(true);
    setProblem(null);
    try {
      const image = await readToolPhoto(file, SKEIN_PHOTO_SIDE, decoder);
      if (n !== newest.current) return;
      setPhoto(image);
      setSnapshot(null);
      setAsPhotographed(false);
      const copy = movableCopy(image);
      await ask('skeinStart', { image: copy }, [copy.data.buffer]);
    } catch (error) {
      if (n === newest.current) {
        setProblem(photoDecodeMessage((k, v) => ctl.t(k, v), error, String(ctl.props.platform ?? '')));
        setBusy(false);
      }
    }
  };

  const tap = (x: number, y: number) => {
    if (!snapshot) return;
    setCross({ x, y });
    void ask('skeinTap', { which: target, x, y }, [], target);
  };

  const colour = offeredColour(snapshot, cluster, asPhotographed);
  const result = snapshot?.result ?? null;
  const setColour = () => {
    if (!colour || !ctl.canEdit()) return;
    const name = entry?.name ?? t('skein.myName');
    ctl.doc.execute(skeinColorEdit(ctl.doc.pattern, entry ? entry.key : null, colour, t('skein.myName'), t('skein.edit')));
    ctl.undoToast(t('skein.matched', { color: name }));
    close();
  };
  const findShade = () => {
    if (!colour || !entry) return;
    const key = entry.key;
    ctl.store.set({ skeinFor: null, colorOpenKey: key, inspectorOpen: true, inspectorHidden: false, shadePickFor: key, shadePickSkein: colour });
  };

  return (
    <SizeDialogFrame
      title={t('skein.title')}
      kind="skein"
      onCancel={close}
      onConfirm={setColour}
      actions={
        <>
          <button type="button" onClick={close}>{t('skein.close')}</button>
          <button type="button" disabled={!colour || !entry} onClick={findShade}>{t('skein.findShade')}</button>
          <button type="button" className="ql-button--primary" disabled={!colour || !ctl.canEdit()} onClick={setColour}>{t('skein.setColor')}</button>
        </>
      }
    >
      <p className="ql-caption">{entry ? t('skein.introFor', { name: entry.name }) : t('skein.intro')}</p>
      <input
        ref={fileInput}
        type="file"
        hidden
        accept=".jpg,.jpeg,.png,.webp,.gif,.bmp"
        title={t('skein.choose')}
        onChange={(ev) => {
          void takeFile(ev.target.files?.[0]);
          ev.target.value = '';
        }}
      />
      <button type="button" onClick={() => fileInput.current?.click()}>{photo ? t('skein.another') : t('skein.choose')}</button>
      {busy && <p role="status">{t('skein.reading')}</p>}
      {problem && <p role="alert">{problem}</p>}
      {photo && (
        <>
          <div role="radiogroup" aria-label={t('skein.tapMode')}>
            {(['yarn', 'paper'] as const).map((w) => (
              <label key={w}>
                <input type="radio" name="skein-tap" checked={target === w} onChange={() => setTarget(w)} />
                {t(w === 'yarn' ? 'skein.tapYarn' : 'skein.tapPaper')}
              </label>
            ))}
          </div>
          <p className="ql-caption">{t('skein.tapHint')}</p>
          <PhotoStage
            photo={photo}
            label={t('skein.photo')}
            marks={{
              segments: [
                ...(snapshot?.paper ? [{ list: snapshot.paper.outline, colour: '#2f80ed' }] : []),
                ...(snapshot?.yarn ? [{ list: snapshot.yarn.outline, colour: '#f2994a' }] : []),
              ],
            }}
            handles={[{ id: 'cross', x: cross.x, y: cross.y, label: t(target === 'yarn' ? 'skein.tapYarn' : 'skein.tapPaper') }]}
            onMove={(_id, x, y) => setCross({ x, y })}
            onTap={tap}
          />
        </>
      )}
      {snapshot?.tapIsPaper && <p role="status">{t('skein.tapIsPaper')}</p>}
      {noteKeys(snapshot).map((k) => <p key={k} className="ql-caption">{t(k)}</p>)}
      {result && (
        <div className="ql-skein-result">
          <div>
            <span className="ql-swatch__chip" style={{ background: rgbCss(result.asPhotographed) }} aria-hidden="true" />
            {t('skein.asPhotographedColor', { hex: rgbHex(result.asPhotographed) })}
          </div>
          {result.correction !== 'none' && (
            <div>
              <span className="ql-swatch__chip" style={{ background: rgbCss(result.corrected) }} aria-hidden="true" />
              {t('skein.correctedColor', { hex: rgbHex(result.corrected) })}
            </div>
          )}
          {result.correction !== 'none' && (
            <label>
              <input type="checkbox" checked={asPhotographed} onChange={(ev) => setAsPhotographed(ev.target.checked)} />
              {t('skein.asIs')}
            </label>
          )}
          {result.variegated && (
            <div role="radiogroup" aria-label={t('skein.colors')}>
              {result.colors.map((c, i) => (
                <label key={i}>
                  <input type="radio" name="skein-cluster" checked={cluster === i} onChange={() => setCluster(i)} />
                  <span className="ql-swatch__chip" style={{ background: rgbCss(c.rgb) }} aria-hidden="true" />
                  {t('skein.clusterColor', { hex: rgbHex(c.rgb), percent: Math.round(c.share * 100) })}
                </label>
              ))}
            </div>
          )}
        </div>
      )}
    </SizeDialogFrame>
  );
}
