// Pictures for the photo and chart tools: the size check and tone adjustment every reader applies first.
export { checkPicture, adjustPicture, type RgbaPicture, type Tone } from './picture-checks';
