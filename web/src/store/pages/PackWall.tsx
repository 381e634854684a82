// A graphics pack's page: every graphic on a wall, drawn stitch by stitch
// once the pack is on this computer, with size and craft switches, the
// pack's download and the way on to the clip art.
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { actionMessageKey } from '../actions';
import type { Listing } from '../catalogue-schema';
import type { GraphicPack } from '../graphic-pack';
import { percentOf, pictureAddress } from './browse';
import type { StorePagesDeps } from './deps';
import { drawChartPreview, previewGeometry } from './preview';
import { craftAspect, craftTileGrid, drawnSize, firstSizeIndex, sizeTiles, WALL_CRAFTS, wallColumns, wallDrawingSize, type WallCraft } from './wall';

export function PackDrawing({ cells, palette, cols, rows, aspect, size, label }: {
  cells: Uint8Array; palette: readonly { rgb: { r: number; g: number; b: number } }[]; cols: number; rows: number; aspect: number; size: number; label: string;
}) {
  const ref = useRef<HTMLCanvasElement | null>(null);
  const geometry = previewGeometry(cols, rows, aspect, size, size, typeof window === 'undefined' ? 1 : window.devicePixelRatio);
  useLayoutEffect(() => {
    if (ref.current) drawChartPreview(ref.current, cells, palette, cols, rows, geometry);
  });
  return <canvas ref={ref} role="img" aria-label={label} style={{ width: geometry.width, height: geometry.height, imageRendering: 'pixelated' }} />;
}

/** The craft tile's picture: a few cells drawn at the craft's cell aspect. */
function CraftCells({ craft }: { craft: WallCraft }) {
  const { cols, rows, cellWidth, cellHeight } = craftTileGrid(craftAspect(craft));
  const width = cols * cellWidth;
  const height = rows * cellHeight;
  const lines: ReactNode[] = [];
  for (let c = 1; c < cols; c++) lines.push(<line key={`c${c}`} x1={c * cellWidth} y1={0} x2={c * cellWidth} y2={height} />);
  for (let r = 1; r < rows; r++) lines.push(<line key={`r${r}`} x1={0} y1={r * cellHeight} x2={width} y2={r * cellHeight} />);
  return (
    <svg aria-hidden="true" className="ql-store__craft-cells" width={width} height={height} viewBox={`0 0 ${width} ${height}`} data-aspect={craftAspect(craft).toFixed(3)}>
      <rect x={0.5} y={0.5} width={width - 1} height={height - 1} fill="none" stroke="currentColor" />
      <g stroke="currentColor" strokeWidth={0.5}>{lines}</g>
    </svg>
  );
}

function usePaneSize(): [React.RefObject<HTMLDivElement | null>, { width: number; height: number }] {
  const ref = useRef<HTMLDivElement | null>(null);
  const [size, setSize] = useState({ width: 600, height: 480 });
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      const rect = el.getBoundingClientRect();
      if (rect.width > 0) setSize({ width: rect.width, height: Math.max(rect.height, window.innerHeight - rect.top) });
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return [ref, size];
}

export function PackWall({ deps, listing, back, close }: { deps: StorePagesDeps; listing: Listing; back: ReactNode; close: () => void }) {
  const { t, graphics: library } = deps;
  const info = listing.graphicPack!;
  const tiles = sizeTiles(info.graphics);
  const [sizeIndex, setSizeIndex] = useState(firstSizeIndex(tiles));
  const [craft, setCraft] = useState<WallCraft>('crossStitch');
  const state = useSyncExternalStore(library.subscribe, library.getSnapshot);
  const entry = state.packs.find((p) => p.id === listing.id);
  const [pack, setPack] = useState<GraphicPack | null>(null);
  const [loadFailure, setLoadFailure] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState(0);
  const [message, setMessage] = useState<string | null>(null);
  const [pane, paneSize] = usePaneSize();

  useEffect(() => void library.refresh(), [library]);
  useEffect(() => {
    if (!entry?.downloaded) return;
    let live = true;
    void library.load(listing.id).then((loaded) => {
      if (!live) return;
      setPack(loaded);
      const failed = loaded === null ? library.failure(listing.id) : null;
      setLoadFailure(failed === null ? null : t(actionMessageKey(failed)));
    });
    return () => {
      live = false;
    };
  }, [library, listing.id, entry?.downloaded, entry?.version, t]);

  const aspect = craftAspect(craft);
  const columns = wallColumns(paneSize.width, paneSize.height, info.graphics.length);
  const drawing = wallDrawingSize(paneSize.width, columns);
  const cols = tiles[sizeIndex]?.cols ?? 0;
  const noun = t(cols === 1 ? `noun.cell.${craft}` : `noun.cellsPlural.${craft}`);
  const update = entry !== undefined && entry.latest !== null && entry.version !== null && entry.latest > entry.version;
  const canDownload = entry !== undefined && (!entry.downloaded || update);

  const download = async () => {
    setRunning(true);
    setMessage(null);
    setProgress(0);
    const outcome = await library.download(listing.id, { progress: (received, total) => setProgress(percentOf(received, total)) });
    setRunning(false);
    if (outcome === 'complete') setMessage(t('store.v2.pack.onComputer'));
    else if (outcome === 'unavailable' || outcome === 'cancelled' || outcome === 'failed') setMessage(t('store.v2.pack.downloadFailed'));
    else setMessage(t(actionMessageKey(outcome)));
  };
  const useInClipArt = () => {
    if (deps.useInClipArt()) close();
    else setMessage(t('store.v2.pack.openChartFirst'));
  };

  return (
    <div className="ql-store__detail" data-detail={listing.id}>
      {back}
      <p className="ql-store__context">{t('store.v2.kind.graphic_pack')}</p>
      <h3>{listing.name}</h3>
      <p>{t('store.v2.graphicsCount', { count: info.graphics.length })}</p>
      <p>{pack ? t('store.v2.pack.noteLoaded', { cols, noun }) : t('store.v2.pack.note', { cols, noun })}</p>
      <div role="radiogroup" aria-label={t('store.v2.pack.sizes')} className="ql-store__row">
        {tiles.map((tile) => (
          <button key={tile.index} type="button" role="radio" aria-checked={tile.index === sizeIndex} onClick={() => setSizeIndex(tile.index)}>
            {t(`store.v2.pack.size.${tile.word}`)} · {t('store.v2.pack.wide', { cols: tile.cols })}
          </button>
        ))}
      </div>
      <div role="radiogroup" aria-label={t('store.v2.pack.crafts')} className="ql-store__row">
        {WALL_CRAFTS.map((c) => (
          <button key={c} type="button" role="radio" aria-checked={c === craft} data-craft={c} className="ql-store__craft" onClick={() => setCraft(c)}>
            <CraftCells craft={c} />
            <span>{t(`store.v2.pack.craft.${c}`)}</span>
          </button>
        ))}
      </div>
      <div ref={pane} className="ql-store__wall" role="list" style={{ gridTemplateColumns: `repeat(${columns}, 1fr)` }}>
        {info.graphics.map((g) => {
          const loaded = pack?.graphics.find((x) => x.id === g.id);
          const picture = listing.media.find((m) => m.role === 'detail' && m.graphicId === g.id);
          let body: ReactNode;
          if (loaded) {
            const s = loaded.sizes[drawnSize(loaded.sizes.length, sizeIndex)]!;
            body = <PackDrawing cells={s.full.cells} palette={s.full.palette} cols={s.cols} rows={s.rows} aspect={aspect} size={drawing} label={g.name} />;
          } else if (picture) {
            body = <img src={pictureAddress(deps.mediaBase, picture)} alt={picture.alt} style={{ maxWidth: drawing, imageRendering: 'pixelated' }} />;
          } else body = <span className="ql-store__nopic">{t('store.v2.pack.previewComing')}</span>;
          return (
            <div key={g.id} role="listitem" className="ql-store__tile" data-graphic={g.id}>
              {body}
              <span>{g.name}</span>
              {g.kind === 'logo' && <span className="ql-badge">{t('store.v2.addYourWords')}</span>}
            </div>
          );
        })}
      </div>
      {listing.description && <p>{listing.description}</p>}
      <div className="ql-store__row ql-store__actions">
        {canDownload && (
          <button type="button" className="ql-button ql-button--primary" disabled={running} data-action="pack" onClick={() => void download()}>
            {running ? t('store.v2.pack.downloading') : t('store.v2.pack.download')}
          </button>
        )}
        {entry?.downloaded && (
          <button type="button" className="ql-button" data-action="clipart" onClick={useInClipArt}>{t('store.v2.pack.useInClipArt')}</button>
        )}
      </div>
      {running && <progress max={100} value={progress} aria-label={t('store.v2.progress')} />}
      {message && <p role="status">{message}</p>}
      {loadFailure && <p role="alert">{loadFailure}</p>}
      {listing.changelog && (
        <>
          <h4>{t('store.v2.changes')}</h4>
          <p>{listing.changelog}</p>
        </>
      )}
    </div>
  );
}
