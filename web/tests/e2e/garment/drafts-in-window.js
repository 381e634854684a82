// The pattern maker inside the real web view drafts every request to the same
// JSON as Node did (EXPECTED, written in front of this script).
run(async () => {
  const garment = await window.__quilloraModules.garment();
  for (const { name, templateId, input, asWorn, fingerprint: want } of EXPECTED) {
    await test(`the same draft JSON as Node: ${name}`, () => {
      const { draft, patterns, yarn } = garment.draftGarment(garment.garmentTemplate(templateId), input, {}, { asWorn, now: new Date(0), idFor: (id) => id });
      const charts = patterns.pieces.flatMap(({ pattern, bust }) => [pattern, ...(bust ? [bust.pattern] : [])]).map((pattern) => ({ ...pattern, cells: Array.from(pattern.cells) }));
      eq(fingerprint(JSON.stringify({ draft, charts, assembly: patterns.assembly, colors: patterns.colors, yarn })), want);
    });
  }
});
