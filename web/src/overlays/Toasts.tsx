// Only the oldest queued toast is on screen, in a polite live region; its
// timer is held while the pointer is over it or it has focus.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { CircleCheck, Info, X } from 'lucide-react';
import { useStore } from '../state';
import { useOverlayContext } from './context';
import { toastBottomOffset, toastDuration } from './toast-timing';

/** Elements a toast floats above: the status bar and the editor's bottom strip mark themselves so. */
export const TOAST_FLOOR_SELECTOR = '[data-toast-floor]';
const SPACING_PX = 8;

function useToastBottom(): number {
  const [bottom, setBottom] = useState(SPACING_PX);
  useLayoutEffect(() => {
    const measure = () => {
      const tops = Array.from(document.querySelectorAll<HTMLElement>(TOAST_FLOOR_SELECTOR))
        .map((el) => el.getBoundingClientRect())
        .filter((r) => r.height > 0 || r.width > 0)
        .map((r) => r.top);
      setBottom(toastBottomOffset(window.innerHeight, tops, SPACING_PX));
    };
    measure();
    window.addEventListener('resize', measure);
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    document.querySelectorAll(TOAST_FLOOR_SELECTOR).forEach((el) => observer?.observe(el));
    return () => {
      window.removeEventListener('resize', measure);
      observer?.disconnect();
    };
  }, []);
  return bottom;
}

export function ToastView() {
  const core = useOverlayContext();
  const { toasts } = useStore(core.overlays);
  const toast = toasts[0] ?? null;
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const remaining = useRef(0);
  const bottom = useToastBottom();

  useEffect(() => {
    if (toast) remaining.current = toastDuration(toast);
    setHovered(false);
    setFocused(false);
  }, [toast]);

  useEffect(() => {
    if (!toast || hovered || focused) return;
    const started = Date.now();
    const timer = setTimeout(() => core.overlays.dismissToast(toast.id), remaining.current);
    return () => {
      clearTimeout(timer);
      remaining.current = Math.max(0, remaining.current - (Date.now() - started));
    };
  }, [toast, hovered, focused, core.overlays]);

  return (
    <div className="ql-toasts" role="status" aria-live="polite" style={{ bottom }}>
      {toast && (
        <div
          key={toast.id}
          className={`ql-toast${toast.kind === 'success' ? ' ql-toast--success' : ''}`}
          data-toast-id={toast.id}
          onPointerEnter={() => setHovered(true)}
          onPointerLeave={() => setHovered(false)}
          onFocus={() => setFocused(true)}
          onBlur={(e) => {
            if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setFocused(false);
          }}
        >
          {toast.kind === 'success' ? <CircleCheck size={16} aria-hidden="true" /> : <Info size={16} aria-hidden="true" />}
          <span className="ql-toast__message">{toast.message}</span>
          {toast.action && (
            <button
              type="button"
              className="ql-button ql-toast__action"
              onClick={() => {
                const action = toast.action!;
                core.overlays.dismissToast(toast.id);
                action.run();
              }}
            >
              {toast.action.label}
            </button>
          )}
          <button
            type="button"
            className="ql-icon-button"
            aria-label={core.t('action.close')}
            onClick={() => core.overlays.dismissToast(toast.id)}
          >
            <X size={14} aria-hidden="true" />
          </button>
        </div>
      )}
    </div>
  );
}

/** The polite live region for announcements. */
export function Announcer() {
  const core = useOverlayContext();
  const { announcement } = useStore(core.overlays);
  return (
    <div className="ql-offscreen" role="log" aria-live="polite" aria-atomic="true">
      {announcement && <span key={announcement.id}>{announcement.text}</span>}
    </div>
  );
}
