/** Chart tools: tidy, close lines, colour check and the colour-vision lens, as pure planning with a worker client. */
export * from './close-lines';
export * from './backstitch-trace';
export * from './tidy';
export * from './tidy-settings';
export * from './grid-patches';
export * from './color-vision';
export * from './color-check';
export * from './jobs';
export * from './planner';
export * from './shade';
export * from './pair-symbols';
export * from './kept-details';
