// The editor's table is not in the start script: it comes with the chart view. These checks read
// the sources: a text named by a module the page loads at start, or by a chunk loaded on demand
// that does not wait for the table, would show its key until the table is in.
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { createLookup, loadEditorStrings, loadedEditorStrings, shellStrings } from '../../../src/strings';
import { editorStrings } from '../../../src/strings/en-editor';

const src = path.resolve(__dirname, '../../../src');

function resolveImport(from: string, spec: string): string | null {
  if (!spec.startsWith('.')) return null;
  const base = path.resolve(path.dirname(from), spec.split('?')[0]);
  for (const file of [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`]) {
    if (/\.tsx?$/.test(file) && fs.existsSync(file) && fs.statSync(file).isFile()) return file;
  }
  return null;
}

// Static imports and re-exports that stay in the built script (type-only ones do not).
const STATIC_IMPORT = /(?:^|[;\n}])\s*(import|export)\s+(type\s+)?([^'";]*?\bfrom\s+)?['"]([^'"]+)['"]/g;
const DYNAMIC_IMPORT = /(?<!typeof\s+)import\(\s*['"]([^'"]+)['"]\s*\)/g;

/** The modules reached from `entry` by static imports, with their sources; `stop` modules are not entered. */
function staticGraph(entry: string, stop: ReadonlyMap<string, string> = new Map()): Map<string, string> {
  const graph = new Map<string, string>();
  const todo = [entry];
  while (todo.length > 0) {
    const file = todo.pop()!;
    if (graph.has(file) || stop.has(file)) continue;
    const text = fs.readFileSync(file, 'utf8');
    graph.set(file, text);
    for (const m of text.matchAll(STATIC_IMPORT)) {
      if (m[2] || (m[1] === 'export' && !m[3])) continue;
      const next = resolveImport(file, m[4]);
      if (next) todo.push(next);
    }
  }
  return graph;
}

const isTable = (file: string) => path.dirname(file) === path.join(src, 'strings') && /^en[-.]/.test(path.basename(file));
const editorKeys = Object.keys(editorStrings);
const editorKeySet = new Set(editorKeys);

/** The editor's keys a source names: as a whole literal, or under a prefix it completes at run time (`craft.name.${id}`). */
function editorKeysNamedIn(text: string): string[] {
  const whole = [...text.matchAll(/[`'"]([A-Za-z][\w.-]*)[`'"]/g)].map((m) => m[1]).filter((key) => editorKeySet.has(key));
  const prefixes = [...text.matchAll(/[`'"]([A-Za-z][\w.]*\.)(?:\$\{|['"]\s*\+)/g)].map((m) => m[1]);
  return [...new Set([...whole, ...editorKeys.filter((key) => prefixes.some((p) => key.startsWith(p)))])];
}

describe("the editor's texts", () => {
  const start = staticGraph(path.join(src, 'main.tsx'));

  it('are named by no module of the start script, and the table is not one of them', () => {
    expect(start.size).toBeGreaterThan(100);
    expect([...start.keys()].filter((file) => /en-editor(?!-early)|en-lettering|en-fonts|en-chart-tools|en-clip-art/.test(file)).map((f) => path.relative(src, f))).toEqual([]);
    const named = [...start].filter(([file]) => !isTable(file)).flatMap(([file, text]) => editorKeysNamedIn(text).map((key) => `${path.relative(src, file)}: ${key}`));
    expect(named).toEqual([]);
  });

  it('are waited for by every chunk loaded on demand that names one', () => {
    const unwaited: string[] = [];
    for (const [file, text] of start) {
      // End-to-end scripts of test builds load these modules to drive them, not to show them.
      if (file === path.join(src, 'main.tsx')) continue;
      for (const m of text.matchAll(DYNAMIC_IMPORT)) {
        const target = resolveImport(file, m[1]);
        if (!target || start.has(target)) continue;
        const chunk = staticGraph(target, start);
        // A text whose table the chunk imports itself (the printed words, read by the print's own
        // wording) is there whenever the chunk is.
        const own = new Set([...chunk].filter(([f]) => isTable(f)).flatMap(([, t]) => [...t.matchAll(/^\s*"([^"]+)":/gm)].map((k) => k[1])));
        const names = [...chunk].filter(([f]) => !isTable(f)).flatMap(([, t]) => editorKeysNamedIn(t)).filter((key) => !own.has(key));
        // The load waits when it is asked for together with the table.
        const site = text.slice(Math.max(0, m.index! - 200), m.index! + 200);
        if (names.length > 0 && !site.includes('loadEditorStrings()')) unwaited.push(`${path.relative(src, file)} → ${m[1]}: ${names.slice(0, 3).join(' ')}`);
      }
    }
    expect(unwaited).toEqual([]);
  });

  it('are shown once the table is in, the shell winning a key both tables hold, and a failed load is asked for again', async () => {
    const t = createLookup([loadedEditorStrings, { 'editor.canvas.label': 'Shell' }, shellStrings]);
    expect(t('craft.name.c2c')).toBe('C2C (corner to corner)');
    await expect(loadEditorStrings(() => Promise.reject(new Error('offline')))).rejects.toThrow('offline');
    expect(loadedEditorStrings()).toBeNull();
    expect(t('editor.canvas.description')).toBe('editor.canvas.description');
    await loadEditorStrings();
    expect(t('editor.canvas.description')).toBe(editorStrings['editor.canvas.description']);
    expect(t('editor.canvas.label')).toBe('Shell');
  });
});

describe('the chart core', () => {
  // Its plain facts only: crafts, colours, the chart record's checks, errors, hashing and the
  // load-once value the chunk loaders share. The chart documents, layers and edits load with the
  // first chart opened, made or restored.
  const FACTS = ['color.ts', 'crafts.ts', 'errors.ts', 'fnv1a.ts', 'load-once.ts', 'model.ts', 'pattern.ts', 'rounding.ts'].map((f) => `core/${f}`);

  it('is not in the start script beyond its plain facts', () => {
    const start = [...staticGraph(path.join(src, 'main.tsx')).keys()].map((f) => path.relative(src, f).split(path.sep).join('/'));
    expect(start.filter((f) => f.startsWith('core/') && !FACTS.includes(f))).toEqual([]);
    // The loading of the rest is still the document manager's (documents/chart-kit.ts).
    expect(start).toContain('documents/manager-base.ts');
    expect(start).not.toContain('documents/chart-kit.ts');
  });
});


describe('the start script', () => {
  const start = staticGraph(path.join(src, 'main.tsx'));
  const packagesOf = (text: string) =>
    [...text.matchAll(STATIC_IMPORT)].filter((m) => !m[2] && !(m[1] === 'export' && !m[3]) && !m[4].startsWith('.')).map((m) => m[4]);

  it('does not set up the signature checker or its hashes: they load with the first check', () => {
    const reached = [...start].flatMap(([file, text]) => packagesOf(text).filter((p) => p.startsWith('@noble/')).map((p) => `${path.relative(src, file)}: ${p}`));
    expect(reached).toEqual([]);
  });

  it('does not set up the chart symbols: they load with the first blank or template chart made', () => {
    const files = [...start.keys()].map((f) => path.relative(src, f).split(path.sep).join('/'));
    expect(files.filter((f) => f === 'render/symbols.ts' || f === 'start/blank-chart.ts')).toEqual([]);
  });
});
