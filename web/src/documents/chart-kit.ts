// What the open charts need of the chart core, a chunk of its own: the chart documents, their
// time-lapse recorders and journals, garment pieces and whole-chart copies. The start screen shows
// the recent list, the thumbnails and the recovery offer without it; the first chart opened, made
// or restored loads it (DocumentsBase.loadKit). Nothing the start script imports may import these
// modules, or the core would come back into the start script with them.
export { bandsDueOf, ChartDocument, PACK_AHEAD_LEAST, packAheadOf, relabelEdit, setMeta } from '../core';
export { decodeJournal, encodeJournal, isEmptyJournal, stripJournal, TIMELAPSE_JOURNAL } from '../timelapse/journal';
export { TimelapseRecorder } from '../timelapse/recorder';
export { garmentCopy, garmentDocs, garmentOfRead, garmentOfRecord, garmentWriteInput } from './garment-tab';
export { patternCopy, patternSnapshot } from './pattern-copy';
export { replaceContent } from './replace-content';
