// The pattern maker's texts shown before its screen opens: its command, the start screen's
// card and step title, and the line the print wiring adds. The rest come with the editor's table.

export const patternMakerEarlyStrings: Readonly<Record<string, string>> = Object.freeze({
  "pm.cmd": "Pattern maker: make it to my measurements",
  "pm.cmd.hint": "Pick a garment, add your measurements and colors, and get a pattern.",
  "pm.home.title": "Pattern maker",
  "pm.home.desc": "Garments drafted to your measurements.",
  "pm.label": "Pattern maker",
  "pm.beta.printLine": "Made with Quillora pattern maker (beta). Please check measurements and make a gauge swatch before you start.",
  "pm.combine.cmd": "Combine garment pieces…",
});
