/** One layered form for every garment picture: regions as layers with their rib, shade and outline rules per family. */
import type { FinishedRecord } from '../model';
import type { Point } from '../numeric';
import type { Bounds, FinishedGarmentLayers, GarmentIllustration, IllustrationLandmark, IllustrationView, IllustrationZipper } from './model';

export interface GarmentLayer {
  id: string;
  section: string;
  polygon: Point[];
  holes?: Point[][];
  /** Draw rib ridges. */
  ribbed: boolean;
  /** Ridges along the band instead of across it. */
  ridgesAlong: boolean;
  /** False: no outline. */
  outline: boolean;
  /** A factor that darkens the section colour (1: none). */
  shade: number;
  noRidges: boolean;
}

export interface GarmentLayers {
  kind: 'layers';
  view: IllustrationView;
  layers: GarmentLayer[];
  seams: Point[][];
  ribs: Point[][];
  snaps: Point[];
  slits: Point[][];
  zippers: IllustrationZipper[];
  zone: { cx: number; cy: number; w: number; h: number } | null;
  bounds: Bounds;
  finished: FinishedRecord;
  /** Heights and half widths of the lower-body garments and the dress, for the measuring figure. */
  landmarks?: IllustrationLandmark[];
}

/** Sections ribbed wherever they appear. */
export const RIB_SECTIONS: readonly string[] = ['cuffs', 'waistband', 'hem', 'collar', 'neckband'];

interface FamilyRule {
  ribbed(section: string, id: string): boolean;
  along?(section: string, id: string): boolean;
  shade?(id: string): number;
  outline?(id: string): boolean;
  noRidges?(id: string): boolean;
}

const byDefault = (section: string) => RIB_SECTIONS.includes(section);

function ruleFor(templateId: string): FamilyRule {
  if (templateId.startsWith('varsity-jacket-kids')) {
    return {
      ribbed: byDefault,
      along: (s) => s === 'waistband',
      shade: (id) => (id === 'collar_inside' ? 0.62 : id === 'collar_back' ? 0.78 : 1),
      noRidges: (id) => id.startsWith('collar_-') || /^collar_\d/.test(id),
    };
  }
  if (templateId.startsWith('cardigan')) return { ribbed: (s) => s === 'hoodRim' || (s !== 'frontBand' && byDefault(s)) };
  if (templateId.endsWith('-hat')) return { ribbed: (s) => s === 'brim' };
  if (['scarf', 'infinity', 'wrap'].includes(templateId)) {
    return { ribbed: () => false, outline: (id) => !id.includes('fringe'), shade: (id) => (id === 'worn-end' ? 0.78 : 1) };
  }
  if (templateId.startsWith('poncho-circular')) return { ribbed: (s) => s === 'neck' };
  if (templateId.startsWith('poncho')) return { ribbed: () => false };
  if (templateId.startsWith('lounge-pants')) return { ribbed: (s) => s === 'cuffs' };
  if (templateId.startsWith('skirt')) return { ribbed: (s) => s === 'waistband' };
  if (templateId.startsWith('overalls')) return { ribbed: (s) => s === 'waistband' || s === 'cuffs' };
  if (templateId.startsWith('fit-flare-dress')) return { ribbed: () => false };
  return { ribbed: byDefault };
}

const isFinishedLayers = (p: GarmentIllustration | FinishedGarmentLayers): p is FinishedGarmentLayers => (p as FinishedGarmentLayers).kind === 'finishedGarment';

export function toLayers(templateId: string, picture: GarmentIllustration | FinishedGarmentLayers): GarmentLayers {
  const rule = ruleFor(templateId);
  const layer = (id: string, section: string, polygon: Point[], holes?: Point[][]): GarmentLayer => ({
    id, section, polygon, ...(holes && holes.length > 0 ? { holes } : {}),
    ribbed: rule.ribbed(section, id),
    ridgesAlong: rule.along?.(section, id) ?? false,
    outline: rule.outline?.(id) ?? true,
    shade: rule.shade?.(id) ?? 1,
    noRidges: rule.noRidges?.(id) ?? false,
  });
  if (isFinishedLayers(picture)) {
    const yHps = picture.bounds.maxY;
    const c2 = (picture.finished.C ?? 16) / 2;
    return {
      kind: 'layers', view: picture.view, layers: picture.layers.map((l) => layer(l.id, l.section, l.polygon)), seams: [], ribs: [],
      snaps: picture.snaps, slits: picture.pocketSlits, zippers: [],
      zone: picture.view === 'back' ? { cx: 0, cy: yHps - 6, w: Math.min(2 * c2 - 4, 14), h: 8 } : null,
      bounds: picture.bounds, finished: picture.finished,
      ...(picture.landmarks ? { landmarks: picture.landmarks } : {}),
    };
  }
  return {
    kind: 'layers', view: picture.view, layers: picture.regions.map((r) => layer(r.id, r.section, r.outline, r.holes)),
    seams: picture.seams, ribs: picture.ribs ?? [], snaps: [...(picture.snaps ?? []), ...(picture.buttons ?? []).map((b) => b.centre)],
    slits: picture.pocketSlits ?? [], zippers: picture.zippers ?? [], zone: null, bounds: picture.bounds, finished: picture.finished,
    ...(picture.landmarks ? { landmarks: picture.landmarks } : {}),
  };
}
