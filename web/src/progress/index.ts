/** Progress tracking: the record of a worked chart or PDF, its store and the tracker with undoable steps. */
export * from './record';
export * from './store';
export * from './tracker';
