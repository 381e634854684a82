// The pattern maker inside the real web view drafts every request to the same
// JSON as Node did (EXPECTED, written in front of this script), and writes the
// constructions of WORDING in garment mode word for word as Node did.
run(async () => {
  const garment = await window.__quilloraModules.garment();
  const instructions = await window.__quilloraModules.instructions();
  // As tests/browser/garment/drafts.ts writes them: the jacket's rows in size M and one size of every other family.
  const writtenRows = (pattern) => {
    try {
      return instructions.instructionsText(instructions.generateInstructions(pattern));
    } catch (e) {
      return `refused: ${e.message}`;
    }
  };
  for (const { name, templateId, input, asWorn, fingerprint: want } of EXPECTED) {
    await test(`the same draft JSON as Node: ${name}`, () => {
      const { draft, patterns, yarn } = garment.draftGarment(garment.garmentTemplate(templateId), input, {}, { asWorn, now: new Date(0), idFor: (id) => id });
      const all = patterns.pieces.flatMap(({ pattern, bust }) => [pattern, ...(bust ? [bust.pattern] : [])]);
      const charts = all.map((pattern) => ({ ...pattern, cells: Array.from(pattern.cells) }));
      const compares = templateId !== 'varsity-jacket-mens' || input.size === 'M';
      // Bust-pass charts are written too, as Node writes them.
      const written = compares ? all.map(writtenRows) : [];
      eq(fingerprint(JSON.stringify({ draft, charts, assembly: patterns.assembly, colors: patterns.colors, yarn, written })), want);
    });
  }
  for (const { name, templateId, input, piece, text } of WORDING) {
    await test(`the same garment wording as Node: ${name}`, () => {
      const { patterns } = garment.draftGarment(garment.garmentTemplate(templateId), input, {}, { now: new Date(0), idFor: (id) => id, exportMetadata: true });
      const found = patterns.pieces.flatMap((p) => [[p.piece.id, p.pattern], ...(p.bust ? [[`${p.piece.id}_bust`, p.bust.pattern]] : [])]).find(([id]) => id === piece);
      eq(instructions.instructionsText(instructions.generateInstructions(found[1], { mode: 'garment' })), text);
    });
  }
});
