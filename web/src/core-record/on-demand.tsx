// Views shown only on demand (dialogs, the PDF reader) are chunks of their own. Until a
// view's chunk is in nothing is drawn in its place, and loading one blanks nothing else.
// A chunk that fails to load is logged and the view closes itself (a dialog that could not
// be drawn would otherwise stay open, unseen); a view that cannot close (the PDF reader in
// its tab) says so with a way to try again. The next time it is shown its chunk is asked
// for again. (A lazy view of React's own keeps a failed load for good and takes the window
// down with it.)
import { useEffect, useState, type ComponentType } from 'react';
import { useCore } from './core-context';
import { loadFailure } from '../core/load-once';


export function onDemand<P extends object>(name: string, load: () => Promise<ComponentType<P>>): ComponentType<P> {
  // The loaded view, kept like any module once it is in; a failed load keeps nothing.
  let view: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const fetchView = () =>
    (loading ??= load().then(
      (loaded) => (view = loaded),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));
  return function OnDemand(props: P) {
    const core = useCore();
    const [, setLoaded] = useState(view !== null);
    const [failed, setFailed] = useState(false);
    const [attempt, setAttempt] = useState(0);
    useEffect(() => {
      // Loaded between this showing's render and now (by another showing): draw it.
      if (view) {
        setLoaded(true);
        return;
      }
      let live = true;
      fetchView().then(
        () => {
          if (live) setLoaded(true);
        },
        (error: unknown) => {
          if (!live) return;
          core.log.warn('view.loadFailed', { view: name, ...loadFailure(error) });
          const close = (props as { close?: () => void }).close;
          if (close) close();
          else setFailed(true);
        },
      );
      return () => {
        live = false;
      };
      // Asked for once per showing (and per "try again"); the props of a showing do not change what is loaded.
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, [attempt]);
    const View = view;
    if (View) return <View {...props} />;
    if (!failed) return null;
    return (
      <div className="ql-on-demand-failed" role="alert">
        <p>{core.t('app.view.loadFailed')}</p>
        <button
          type="button"
          onClick={() => {
            setFailed(false);
            setAttempt((n) => n + 1);
          }}
        >
          {core.t('app.view.retry')}
        </button>
      </div>
    );
  };
}
