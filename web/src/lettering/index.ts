// Lettering and stamps without a screen: stitch fonts, effects, borders,
// motifs, the objects library file, the stamp builder and its rasterizer.
export * from './stitch-font';
export * from './stitch-layout';
export * from './font-file';
export * from './effects';
export * from './border';
export * from './motif';
export * from './library-file';
export * from './words';
export * from './stamp-spec';
export * from './stamp-builder';
export * from './rasterizer';
export * from './library-store';
export * from './font-share';
export * from './text-rules';
export * from './text-relay';
export * from './font-list';
