// The chart core: pure data and functions, no DOM and no globals, so workers can import it.
export * from './errors';
export * from './rounding';
export * from './rect';
export * from './selection';
export * from './model';
export * from './crafts';
export * from './color';
export * from './pattern';
export * from './rle';
export * from './changes';
export * from './edits';
