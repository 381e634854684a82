/** The package builder this build prints garments and sizes with. */
import { GarmentPackages } from './garment-packages';
import type { PrintPackages } from './packages';

export const PRINT_PACKAGES: PrintPackages | null = new GarmentPackages();
