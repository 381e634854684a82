/** Listing pictures for a shop: the four drawings, and the dialog that chooses and saves them. */
export {
  colorDetail, colorsLayout, countUnit, coverCellSize, drawShopPicture, peekRegion, SHOP_BACKGROUND_IDS, SHOP_BACKGROUNDS, titleLines,
  type ShopBackground, type ShopBackgroundId, type ShopDrawInput, type ShopDrawing, type ShopListing, type ShopLook, type ShopPictureKind,
} from './shop-drawings';
export { blurMask, paintShadow, shadowPlan, type ShadowPlan } from './shop-shadow';
export {
  previewSize, SHOP_KINDS, SHOP_PICTURES_DIALOG, SHOP_PREVIEW_DELAY_MS, ShopPicturesDialog,
  type ShopChoice, type ShopDialogDeps, type ShopSaveHooks, type ShopSizeChoice,
} from './ShopPicturesDialog';
