// What the start script is made of: builds the page into a scratch folder and prints the
// bytes of the chunks the entry loads before anything runs, its largest folders and modules
// (sizes before minifying), and which modules outside a folder pull that folder in.
//   cd web && node scripts/boot-chunk.mjs [folder, e.g. src/core/]
import { build } from 'vite';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const root = process.cwd();
const folder = process.argv[2] ?? 'src/core/';
const rel = (id) => path.relative(root, id).replace(/^.*node_modules\//, 'node_modules/');
const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'boot-chunk-'));

await build({
  root,
  logLevel: 'silent',
  build: { outDir, emptyOutDir: true },
  plugins: [
    {
      name: 'boot-chunk',
      generateBundle(_options, bundle) {
        const chunks = new Map(Object.values(bundle).filter((c) => c.type === 'chunk').map((c) => [c.fileName, c]));
        const entry = [...chunks.values()].find((c) => c.isEntry);
        // The entry and what it imports statically: all of it is fetched and run before the first render.
        const boot = new Set();
        const todo = [entry.fileName];
        while (todo.length > 0) {
          const name = todo.pop();
          if (boot.has(name)) continue;
          boot.add(name);
          todo.push(...chunks.get(name).imports);
        }
        let bytes = 0;
        for (const name of boot) {
          bytes += Buffer.byteLength(chunks.get(name).code);
          console.log(`chunk ${name} ${Buffer.byteLength(chunks.get(name).code)} bytes`);
        }
        console.log(`start script: ${bytes} bytes in ${boot.size} chunks`);
        const modules = [...boot].flatMap((name) => Object.entries(chunks.get(name).modules).map(([id, m]) => [id, m.renderedLength]));
        const byFolder = new Map();
        for (const [id, size] of modules) {
          const key = rel(id).split('/').slice(0, 2).join('/');
          byFolder.set(key, (byFolder.get(key) ?? 0) + size);
        }
        console.log('\nlargest folders (before minifying):');
        for (const [key, size] of [...byFolder].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  ${String(size).padStart(8)}  ${key}`);
        console.log('\nlargest modules (before minifying):');
        for (const [id, size] of modules.sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  ${String(size).padStart(8)}  ${rel(id)}`);
        const inBoot = new Set(modules.map(([id]) => id));
        console.log(`\nmodules of the start script outside ${folder} that import ${folder}:`);
        const pulls = new Map();
        for (const id of inBoot) {
          if (!rel(id).startsWith(folder)) continue;
          for (const importer of this.getModuleInfo(id).importers) {
            if (!inBoot.has(importer) || rel(importer).startsWith(folder)) continue;
            pulls.set(rel(importer), [...(pulls.get(rel(importer)) ?? []), rel(id)]);
          }
        }
        for (const [importer, targets] of [...pulls].sort()) console.log(`  ${importer} → ${targets.join(', ')}`);
      },
    },
  ],
});
fs.rmSync(outDir, { recursive: true, force: true });
