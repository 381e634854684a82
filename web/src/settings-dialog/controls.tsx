// The settings dialog's row controls: a labelled row, a choice of a few
// values (native radios, so the arrow keys move between them) and a switch.
import { useId, type ReactNode } from 'react';

export function Row({ label, children, labelFor }: { label: string; children: ReactNode; labelFor?: string }) {
  return (
    <div className="ql-settings__row">
      {labelFor ? <label htmlFor={labelFor}>{label}</label> : <span className="ql-settings__label">{label}</span>}
      <div className="ql-settings__control">{children}</div>
    </div>
  );
}

export function Choice<V extends string | number>(props: {
  label: string;
  value: V;
  options: readonly { value: V; label: ReactNode; text?: string }[];
  onChange: (value: V) => void;
  className?: string;
}) {
  const name = useId();
  return (
    <div className="ql-settings__row">
      <span className="ql-settings__label" id={`${name}-label`}>
        {props.label}
      </span>
      <div className={`ql-settings__control ql-segmented ${props.className ?? ''}`} role="radiogroup" aria-labelledby={`${name}-label`}>
        {props.options.map((o) => (
          <label key={String(o.value)} className="ql-segmented__option" data-checked={o.value === props.value ? '' : undefined}>
            <input
              type="radio"
              name={name}
              checked={o.value === props.value}
              aria-label={o.text}
              onChange={() => props.onChange(o.value)}
            />
            {o.label}
          </label>
        ))}
      </div>
    </div>
  );
}

export function Switch({ label, checked, onChange, after }: { label: string; checked: boolean; onChange: (on: boolean) => void; after?: ReactNode }) {
  const id = useId();
  return (
    <Row label={label} labelFor={id}>
      <input id={id} type="checkbox" role="switch" checked={checked} onChange={(e) => onChange(e.currentTarget.checked)} />
      {after}
    </Row>
  );
}

/** A text field that never holds more than its limit. */
export function LimitedText(props: {
  label: string;
  value: string;
  max: number;
  onChange: (value: string) => void;
  placeholder?: string;
  help?: string;
  multiline?: boolean;
  below?: ReactNode;
}) {
  const id = useId();
  const common = {
    id,
    value: props.value,
    maxLength: props.max,
    placeholder: props.placeholder,
    'aria-describedby': props.help ? `${id}-help` : undefined,
    onChange: (e: { currentTarget: { value: string } }) => props.onChange(e.currentTarget.value.slice(0, props.max)),
  };
  return (
    <div className="ql-settings__field">
      <label htmlFor={id}>{props.label}</label>
      {props.multiline ? <textarea rows={6} {...common} /> : <input type="text" {...common} />}
      {props.help && (
        <small id={`${id}-help`} className="ql-settings__help">
          {props.help}
        </small>
      )}
      {props.below}
    </div>
  );
}
