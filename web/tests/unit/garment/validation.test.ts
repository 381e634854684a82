import { describe, expect, it } from 'vitest';
import { commonCheck, DraftError, draftJacket, hasBlockingIssue, UK_GARMENT_WORDING, validateJacket } from '../../../src/garment';

const manyKeys = (n: number) => Object.fromEntries(Array.from({ length: n }, (_, i) => [`k${i}`, 1]));

describe('common check', () => {
  it.each([
    ['not a record', 'M', 'inputOutOfRange', ['size'], {}],
    ['adjustment 6.01', { size: 'M', lengthAdjust: 6.01 }, 'adjustOutOfRange', ['lengthAdjust'], { min: -6, max: 6 }],
    ['adjustment not finite', { size: 'M', sleeveAdjust: Number.NaN }, 'adjustOutOfRange', ['sleeveAdjust'], { min: -6, max: 6 }],
    ['65 measurement keys', { size: 'M', measurements: manyKeys(65) }, 'inputOutOfRange', ['measurements'], {}],
    ['gauge not a record', { size: 'M', gauge: [14, 16] }, 'inputOutOfRange', ['gauge'], {}],
    ['a measurement of 0', { size: 'M', measurements: { chest: 0 } }, 'notPositive', ['chest'], {}],
    ['a measurement of text', { size: 'M', measurements: { chest: '40' } }, 'notANumber', ['chest'], {}],
    ['a measurement of 121', { size: 'M', measurements: { chest: 121 } }, 'absurd', ['chest'], { value: 121, max: 120 }],
    ['33 stripes', { size: 'M', stripeOrder: new Array(33).fill('MC') }, 'stripeOrderInvalid', ['stripes'], {}],
    ['33 letters', { size: 'M', letterChest: 'x'.repeat(33) }, 'hoodieLetters', ['letterChest'], {}],
    ['a size that is not text', { size: 7 }, 'inputOutOfRange', ['size'], {}],
    ['a format marker other than 2', { size: 'M', dressRevision: 3 }, 'inputOutOfRange', ['dressRevision'], {}],
    ['a non-boolean option', { size: 'M', pockets: 'yes' }, 'inputOutOfRange', ['pockets'], {}],
    ['a back neck band of no height', { size: 'M', backNeckBand: { height: 0 } }, 'backNeckBandInvalid', ['backNeckBand'], {}],
    ['a bad pocket angle', { size: 'M', childPocket: { openingLength: 3, bottom: 1, centreFromFrontEdge: 2, weltWidth: 1, pouchWidth: 4, pouchHeight: 4, angleDegrees: 90 } }, 'kidsPocketInvalid', ['childPocket'], {}],
    ['a bad closure count', { size: 'M', childClosure: { count: 2.5 } }, 'kidsClosureInvalid', ['childClosure'], {}],
    ['closure positions out of range', { size: 'M', childClosure: { positionsFromBottom: [1, 101] } }, 'kidsClosureInvalid', ['childClosure'], {}],
  ])('refuses %s with one error', (_name, input, code, fields, params) => {
    const answer = commonCheck(input);
    expect(answer.warnings).toEqual([]);
    expect(answer.errors).toHaveLength(1);
    expect(answer.errors[0]).toMatchObject({ severity: 'error', code, fields, params });
  });

  it('reports only the first failure, in the order of the checks', () => {
    const answer = commonCheck({ size: 3, lengthAdjust: 9, measurements: { chest: -1 }, pockets: 'x' });
    expect(answer.errors.map((e) => e.code)).toEqual(['adjustOutOfRange']);
    expect(answer.errors[0]!.message).toBe('Length adjustments must be between -6 and 6 inches. Choose a shorter adjustment, then try again.');
  });

  it('treats inherited names as plain keys and falls back to the generic text without a display name', () => {
    const input = JSON.parse('{"size":"M","measurements":{"__proto__":0}}');
    const [issue] = commonCheck(input).errors;
    expect(issue).toMatchObject({ code: 'notPositive', fields: ['__proto__'] });
    expect(issue!.message).toBe('These garment settings are outside the supported range. Check the measurements and options, then try again.');
    expect(commonCheck({ size: 'M', measurements: { constructor: 5000 } }).errors[0]!.code).toBe('absurd');
    expect(commonCheck({ size: 'M', backNeckBand: { height: 101 } }).errors[0]!.message).toBe(
      'The back neck band must be 1 to 1000 stitches and rows, and lower than the back.',
    );
  });
});

describe("men's varsity jacket validation", () => {
  it('answers only unknownSize for an unknown size', () => {
    const answer = validateJacket({ size: 'XXL', fit: 'tight', measurements: { chest: 101 } });
    expect(answer).toEqual({ errors: [expect.objectContaining({ code: 'unknownSize', params: { size: 'XXL' }, message: 'There is no size called XXL.' })], warnings: [] });
    expect(validateJacket({ size: '__proto__' }).errors[0]!.code).toBe('unknownSize');
  });

  it('refuses 101 by its own limit after the common check allowed it, and names the field', () => {
    const [issue] = validateJacket({ size: 'M', measurements: { upperArm: 101 } }).errors;
    expect(issue).toMatchObject({ code: 'absurd', params: { value: 101, max: 100 } });
    expect(issue!.message).toBe('Upper arm of 101 in looks wrong (over 100 in). Did you type centimeters?');
    expect(validateJacket({ size: 'M', measurements: { upperArm: 101 } }, UK_GARMENT_WORDING).errors[0]!.message).toContain('centimetres');
  });

  it.each([
    [{ stitchesPer4in: 6, rowsPer4in: 4 }, [], ['gaugeUnlikely']],
    [{ stitchesPer4in: 5, rowsPer4in: 4 }, ['gaugeRange'], []],
    [{ stitchesPer4in: 14, rowsPer4in: 0 }, ['gaugeInvalid'], []],
    [{ stitchesPer4in: 40, rowsPer4in: 48 }, [], ['gaugeUnlikely']],
  ])('checks the gauge %j', (gauge, errors, warnings) => {
    const answer = validateJacket({ size: 'M', gauge });
    expect(answer.errors.map((e) => e.code)).toEqual(errors);
    expect(answer.warnings.map((w) => w.code)).toEqual(warnings);
  });

  it('collects fit, stitch and measurement errors of one stage together', () => {
    const answer = validateJacket({ size: 'M', fit: 'roomy', stitch: 'tr', measurements: { crossBack: 45 } });
    expect(answer.errors.map((e) => e.code)).toEqual(['fitUnavailable', 'stitchUnknown', 'biggerThanChest']);
    expect(answer.errors[2]).toMatchObject({ fields: ['crossBack', 'chest'], params: { value: 45, chest: 39 } });
  });

  it('warns of unlikely measurements with a suggestion, and drafts anyway', () => {
    const input = { size: 'M', measurements: { upperArm: 18, waist: 20, chest: 72 } };
    const answer = validateJacket(input);
    expect(answer.errors).toEqual([]);
    const byField = Object.fromEntries(answer.warnings.map((w) => [w.fields[0], w]));
    expect(byField.chest).toMatchObject({ code: 'unlikelyAbsolute', params: { value: 72, lo: 26, hi: 70 } });
    expect(byField.crossBack).toMatchObject({ code: 'unlikelyLow', suggested: 31, params: { lo: 24.48, hi: 36, chest: 72 } });
    expect(byField.waist).toMatchObject({ code: 'unlikelyLow', suggested: 66 });
    expect(draftJacket(input).warnings).toEqual(answer.warnings);
  });

  it('stops at the first geometry check and then checks nothing else', () => {
    const answer = validateJacket({ size: 'M', measurements: { crossBack: 30, chest: 31 } });
    expect(answer.errors.map((e) => e.code)).toEqual(['shoulderWiderThanChest']);
    expect(validateJacket({ size: 'XS', measurements: { armholeDepth: 20, chest: 80 }, lengthAdjust: -6 }).errors.map((e) => e.code)).toEqual(['armholeTooDeep']);
  });

  it('refuses charts over 1000 stitches or rows, naming the piece', () => {
    const [issue] = validateJacket({ size: '5X', gauge: { stitchesPer4in: 40, rowsPer4in: 48 }, measurements: { chest: 100, hips: 100, waist: 100 } }).errors;
    expect(issue).toMatchObject({ code: 'chartTooLarge', fields: ['gauge', 'lengthAdjust', 'neckToWrist', 'chest'], params: { max: 1000 } });
    expect(issue!.message).toMatch(/^The Waistband chart would be too large/);
  });

  it('checks the back neck band against the back', () => {
    expect(validateJacket({ size: 'M', backNeckBand: { height: 30 } }).errors.map((e) => e.code)).toEqual(['backNeckBandInvalid']);
    expect(validateJacket({ size: 'M', backNeckBand: { height: 1 } }).errors).toEqual([]);
  });

  it('raises the first error as a DraftError with the whole list', () => {
    try {
      draftJacket({ size: 'M', fit: 'snug', stitch: 'hdc' });
      expect.unreachable();
    } catch (e) {
      expect(e).toBeInstanceOf(DraftError);
      const err = e as DraftError;
      expect([err.code, err.message, err.issues.length]).toEqual(['fitUnavailable', 'The snug fit is coming soon. Classic fit is ready.', 2]);
    }
  });

  it('marks out-of-range answers as blocking, and warnings alone as not', () => {
    expect(hasBlockingIssue(validateJacket({ size: 'M', gauge: { stitchesPer4in: 5, rowsPer4in: 4 } }))).toBe(true);
    expect(hasBlockingIssue(validateJacket({ size: 'M', gauge: { stitchesPer4in: 6, rowsPer4in: 4 } }))).toBe(false);
  });
});
