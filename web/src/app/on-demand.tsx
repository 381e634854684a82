// Views shown only on demand (dialogs, the PDF reader) are chunks of their own. Until a
// view's chunk is in nothing is drawn in its place, and loading one blanks nothing else.
// A chunk that fails to load is logged and the view closes itself (a dialog that could not
// be drawn would otherwise stay open, unseen); the next time it is shown its chunk is asked
// for again. (A lazy view of React's own keeps a failed load for good and takes the window
// down with it.)
import { useEffect, useState, type ComponentType } from 'react';
import { useCore } from '../core-record/core-context';
import { loadFailure } from './start-later';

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
    useEffect(() => {
      if (view) return;
      let live = true;
      fetchView().then(
        () => {
          if (live) setLoaded(true);
        },
        (error: unknown) => {
          if (!live) return;
          core.log.warn('view.loadFailed', { view: name, ...loadFailure(error) });
          (props as { close?: () => void }).close?.();
        },
      );
      return () => {
        live = false;
      };
      // Asked for once per showing; the props of a showing do not change what is loaded.
      // eslint-disable-next-line react-hooks/exhaustive-deps
    }, []);
    const View = view;
    return View ? <View {...props} /> : null;
  };
}
