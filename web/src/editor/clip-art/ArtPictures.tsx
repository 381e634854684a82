/** How a drawing and a converted stamp are shown: the SVG as a picture, the stamp as crisp squares in a 100 × 100 box. */
import type { ArtResult } from '../../clip-art';

export function SvgPicture({ svg }: { svg: string }) {
  return <img alt="" src={`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`} draggable={false} />;
}

/** Squares of the stamp; `aspect` is a square's width over its height (1 for the catalogue's previews). */
export function BlockPicture({ result, aspect = 1 }: { result: Pick<ArtResult, 'cols' | 'rows' | 'cells' | 'colors'>; aspect?: number }) {
  const w = result.cols * aspect, h = result.rows;
  const unit = 100 / Math.max(w, h);
  const cw = unit * aspect;
  const squares = [];
  for (let r = 0; r < result.rows; r++) {
    for (let c = 0; c < result.cols; c++) {
      const k = result.cells[r * result.cols + c]!;
      if (k === 0) continue;
      const { r: red, g, b } = result.colors[k - 1]!.rgb;
      squares.push(<rect key={r * result.cols + c} x={c * cw} y={r * unit} width={cw} height={unit} fill={`rgb(${red},${g},${b})`} />);
    }
  }
  return (
    <svg viewBox="0 0 100 100" shapeRendering="crispEdges" aria-hidden="true" width="100%" height="100%">
      {squares}
    </svg>
  );
}
