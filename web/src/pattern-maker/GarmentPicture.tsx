// A garment picture drawn from its layers: in colour, or plain for the measuring figure, with a scale bar.
import { createElement, useMemo, type ReactNode } from 'react';
import { colourPicture, scaleBarUnits, UNITS_PER_INCH, type PictureColours, type SvgElement } from '../garment/illustration/colour-picture';
import { toLayers, type GarmentLayers } from '../garment/illustration/layers';
import type { Picture } from './checks';
import type { LengthUnit } from './parse';

function draw(el: SvgElement, key: number): ReactNode {
  const attrs: Record<string, unknown> = { key };
  for (const [k, v] of Object.entries(el.attrs)) attrs[k.startsWith('data-') ? k : k.replace(/-([a-z])/g, (_m, c: string) => c.toUpperCase())] = v;
  return createElement(el.tag, attrs, el.text ?? el.children?.map(draw));
}

export interface GarmentPictureProps {
  engineId: string;
  picture: Picture;
  colours: PictureColours;
  label: string;
  width: number;
  scale?: { unit: LengthUnit; label: (value: number) => string };
  /** Drawn over the picture, e.g. the measuring marks. */
  overlay?: (layers: GarmentLayers, widthPx: number) => SvgElement[];
}

export function GarmentPicture({ engineId, picture, colours, label, width, scale, overlay }: GarmentPictureProps) {
  const layers = useMemo(() => toLayers(engineId, picture), [engineId, picture]);
  const drawn = useMemo(() => colourPicture(layers, colours), [layers, colours]);
  const [x, y, w, h] = drawn.viewBox;
  const pxPerInch = (width / w) * UNITS_PER_INCH;
  const perUnit = scale?.unit === 'cm' ? pxPerInch / 2.54 : pxPerInch;
  const bar = scale ? scaleBarUnits(width, perUnit) : null;
  return (
    <figure className="ql-pm-picture">
      <svg role="img" aria-label={label} viewBox={`${x} ${y} ${w} ${h}`} width={width} height={(width * h) / w}>
        <defs>{drawn.defs.map(draw)}</defs>
        {drawn.elements.map(draw)}
        {overlay?.(layers, width).map(draw)}
      </svg>
      {scale && bar !== null && (
        <div className="ql-pm-scale">
          <span className="ql-pm-scale__bar" style={{ width: bar * perUnit }} aria-hidden="true" />
          <span>{scale.label(bar)}</span>
        </div>
      )}
    </figure>
  );
}
