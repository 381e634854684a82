import { BRAND, MARK_ROWS, cellsOf, type MarkVariant } from './mark';

const CELLS = cellsOf(MARK_ROWS);

export function Mark({ variant, size = 32 }: { variant: MarkVariant; size?: number }) {
  const fill = variant === 'black' ? '#000000' : variant === 'reversed' ? BRAND.linen : BRAND.accent;
  return (
    <svg className="ql-mark" viewBox="0 0 9 9" width={size} height={size} aria-hidden="true">
      <g fill={fill}>
        {CELLS.map((c) => (
          <rect key={`${c.col}-${c.row}`} x={c.col} y={c.row} width={1} height={1} />
        ))}
      </g>
    </svg>
  );
}
