// The built-in library: motifs, alphabets, borders and gradient presets, as data.
export * from './alphabets';
export * from './built-in-motifs';
export * from './gradient-presets';
export * from './library';
