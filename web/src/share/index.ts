// Sharing a chart with pattern testers and following it on a phone.
export * from './answers';
export * from './client';
export * from './config';
export * from './for-chart';
export * from './problems';
export * from './progress-sync';
export * from './qr';
export * from './records';
export * from './snapshot';
export * from './store';
export * from './active-sync';
export * from './editor-record';
