// Readers of other programs' files: embroidery designs for the photo screen,
// PCStitch and Ursa charts for the bring-in flow.
export { readEmbroideryDesign, recogniseEmbroidery, designInfo, designExtent, EMBROIDERY_EXTENSIONS, type DesignInfo } from './embroidery/read';
export {
  EmbroideryReadError,
  MAX_EMBROIDERY_BYTES,
  type EmbroideryDesign,
  type EmbroideryErrorKind,
  type EmbroideryFormat,
  type StitchRecord,
  type Thread,
} from './embroidery/design';
export { drawDesign, drawDesignChecked, standInColor, type DesignPicture, type DrawOptions } from './embroidery/draw';
export { embroideryErrorFromText, embroideryErrorText, embroideryRefusalText } from './embroidery/transport';
export { notesFromText } from './notes-text';
export { PatReadError, readPcStitch, recognisePcStitch, type PatChart } from './pcstitch';
export { ChartReadError, readUrsa, recogniseUrsa, type UrsaChart } from './ursa';
export { mapPcStitch, mapUrsa, type MappedChart, type MapOptions } from './chart-mapping';
export {
  ChartFileError,
  MAX_CHART_FILE_BYTES,
  MAX_NOTES_CHARS,
  bringInChartFile,
  recogniseChartFile,
  type BringInReport,
  type BringInResult,
  type Caution,
  type CautionKey,
  type ChartFileProblem,
} from './bring-in';
