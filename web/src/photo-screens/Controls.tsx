// The small controls the photo screens share: a labelled slider and a check box.

export function Slider(props: { label: string; min: number; max: number; value: number; onChange(v: number): void; mark?: number | null; markLabel?: string; step?: number }) {
  const { label, min, max, value, onChange, mark, markLabel, step } = props;
  return (
    <label className="ql-photo-slider">
      <span>{label}</span>
      <input type="range" min={min} max={max} step={step ?? 1} value={value} onChange={(e) => onChange(Number(e.target.value))} />
      <output>{value}</output>
      {mark != null && <span className="ql-photo-slider__mark">{markLabel ?? mark}</span>}
    </label>
  );
}

export function Check({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange(v: boolean): void; disabled?: boolean }) {
  return (
    <label className="ql-photo-check">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}
