// What the real-window case needs in Node: the shared scene and the conversion.
export { convertPhotoToChart, finish, photoPasses } from '../../../src/photo';
export { cellsDigest, scenePicture, SCENE_SETTINGS, PORTRAIT_SETTINGS } from '../../browser/photo/scene';
export { portraitRun } from '../../../src/photo/portrait/portrait-run';
