// The steps' sections as tabs in smaller windows, moved through with the arrow keys, Home and End.
import { useState, useSyncExternalStore, type KeyboardEvent, type ReactNode } from 'react';

export interface SectionTab {
  id: string;
  label: string;
  panel: ReactNode;
}

/** Whether the window is large enough (1340 × 920) to show a step's sections side by side. */
export function useWideWindow(): boolean {
  return useSyncExternalStore(
    (listener) => {
      window.addEventListener('resize', listener);
      return () => window.removeEventListener('resize', listener);
    },
    () => window.innerWidth >= 1340 && window.innerHeight >= 920,
    () => true,
  );
}

export function SectionTabs({ label, name, tabs }: { label: string; name: string; tabs: readonly SectionTab[] }) {
  const [chosen, setChosen] = useState(tabs[0]?.id);
  const current = tabs.find((x) => x.id === chosen) ?? tabs[0];
  if (!current) return null;
  const onKey = (e: KeyboardEvent) => {
    const at = tabs.indexOf(current);
    const next = e.key === 'ArrowRight' ? at + 1 : e.key === 'ArrowLeft' ? at - 1 : e.key === 'Home' ? 0 : e.key === 'End' ? tabs.length - 1 : null;
    if (next === null) return;
    e.preventDefault();
    const tab = tabs[(next + tabs.length) % tabs.length]!;
    setChosen(tab.id);
    requestAnimationFrame(() => document.getElementById(`${name}-tab-${tab.id}`)?.focus());
  };
  return (
    <div className="ql-pm-more">
      <div role="tablist" aria-label={label} onKeyDown={onKey}>
        {tabs.map((x) => (
          <button key={x.id} id={`${name}-tab-${x.id}`} type="button" role="tab" aria-selected={x === current} aria-controls={`${name}-panel`}
            tabIndex={x === current ? 0 : -1} onClick={() => setChosen(x.id)}>
            {x.label}
          </button>
        ))}
      </div>
      <div id={`${name}-panel`} role="tabpanel" aria-labelledby={`${name}-tab-${current.id}`}>{current.panel}</div>
    </div>
  );
}
