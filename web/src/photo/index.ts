// Pictures for the photo and chart tools: reading picture files, the checks
// and tone every reader applies first, the photo conversion, colour reduction
// and yarn matching, and the picture session with its engine client.
export { checkPicture, adjustPicture, type RgbaPicture, type Tone } from './picture-checks';
export { pictureSize, looksLikeHeic, type PictureSize } from './picture-header';
export {
  checkPictureHeader, decodePhoto, readPictureFile, photoDecodeMessage, photoDecodeKey, photoDecodeValues, fitSize, PhotoDecodeError,
  MAX_PHOTO_FILE_BYTES, MAX_PHOTO_PIXELS, MAX_SET_PICTURES, MAX_SET_PIXELS, LOAD_TIMEOUT_MS,
  type PhotoDecodeKind, type DecodedPhoto, type PictureDecoder, type PictureSetRoom,
} from './picture-file';
export { photoPasses } from './run-passes';
export { convertPhotoToChart, type PhotoChartResult, type ChartColour, type PhotoPasses, type RunGrid, type ConvertOptions } from './convert';
export { checkRunSettings, type PhotoRunSettings, type PhotoMode, type Placement } from './run-settings';
export { matchCatalogueColours, matchPaletteToCatalog, recommendColourCount, catalogOfYarnLine, type ColourCatalog, type CatalogEntry } from './yarn-matching';
export { craftPhotoDefaults, type CraftPhotoDefaults } from './craft-defaults';
export { detectPixelArt, analysePicture, type PictureAnalysis } from './picture-ops';
export { arrange, arrangeLayers, composedSize, type Arrangement, type ArrangedLayer, type ComposePlan } from './compose';
export { PictureEngine, createPictureEngine, loadFirstPicture, type PictureWorker, type PictureEngineOptions, type RunOptions } from './engine-client';
export { PictureSession } from './session';
export { finish, type PhotoProgress, type PhotoStage } from './work';
export { openPhotoToChart, type PhotoFlowContext } from './open-flow';
export { faceInput, facePlan, faceTensors, FACE_THRESHOLDS, type FaceInput, type FaceThresholds } from './face-input';
