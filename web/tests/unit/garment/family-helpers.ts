// What every family's tests start from: the template, a piece by id, a size's defaults, and the codes of a validation.
import { garmentTemplate, type GarmentDraft, type GarmentInput, type ValidationAnswer } from '../../../src/garment';

export function familyHelpers(templateId: string, validate: (input: unknown) => ValidationAnswer) {
  const template = garmentTemplate(templateId)!;
  return {
    template,
    byId: (d: GarmentDraft, id: string) => d.pieces.find((p) => p.id === id)!,
    defaults: (size: string, extra: Partial<GarmentInput> = {}): GarmentInput => ({ size, measurements: template.prefill(size), ...extra }),
    codes: (input: unknown) => {
      const a = validate(input);
      return { errors: a.errors.map((e) => e.code), warnings: a.warnings.map((w) => w.code) };
    },
  };
}
