// Size data of every garment family: body tables, grading, windows and constants.
export * from './table';
export * from './mens';
export * from './womens';
export * from './kids';
export * from './accessories';
export * from './ponchos';
export * from './lower-body';
export * from './upper-body';
