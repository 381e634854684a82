/**
 * The package builder this build prints garments and sizes with: a
 * garment's pieces and sizes through the pattern maker, a single chart's
 * sizes through its own size table or its size template.
 */
import type { Pattern } from '../../core';
import { buildChartSizePackage, chartSizesOf, validateWorksheet } from './chart-size-packages';
import { GarmentPackages } from './garment-packages';
import type { PackageContext, PrintPackages } from './packages';
import type { PrepareRequest, PrepareResult } from './types';

export class BuildPackages implements PrintPackages {
  private readonly garments = new GarmentPackages();

  offeredSizes(pattern: Pattern): readonly string[] {
    const garment = this.garments.offeredSizes(pattern);
    return garment.length > 0 ? garment : chartSizesOf(pattern)?.sizes ?? [];
  }

  currentSize(pattern: Pattern): string | null {
    return this.garments.currentSize(pattern) ?? chartSizesOf(pattern)?.current ?? null;
  }

  sizesIssue(pattern: Pattern): string | null {
    return this.garments.sizesIssue(pattern);
  }

  chartSizes(pattern: Pattern): PrepareRequest['charts'] {
    return this.garments.offeredSizes(pattern).length > 0 ? null : chartSizesOf(pattern)?.charts ?? null;
  }

  validateWorksheet(worksheet: unknown, chart?: Pattern | null): void {
    validateWorksheet(worksheet, chart ?? null);
  }

  prepare(request: PrepareRequest, context: PackageContext): Promise<PrepareResult> {
    const charts = request.charts;
    const single = request.pieces.length === 1 && request.requestedSizes.length > 0 && !!charts && (!!charts.worksheet || !!charts.blank);
    return single ? buildChartSizePackage(request, context) : this.garments.prepare(request, context);
  }
}

export const PRINT_PACKAGES: PrintPackages | null = new BuildPackages();
