export { SmartSelectHelper, type LooksAt, type SmartSelectChart, type SmartSelectStatus, type SmartSelectTools } from './helper';
export { chartHash, chartPicture } from './chart-picture';
export { growSquares, maskSelection, maskSquares } from './mask-squares';
export { decodeSourcePhoto, readSourcePhoto, SOURCE_PHOTO_KEY, type SourcePhoto } from './source-photo';
