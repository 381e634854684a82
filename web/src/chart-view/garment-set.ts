// The charts of the garment a tab belongs to, kept current: gathered from the
// open tabs again shortly after any change, with the pieces still missing
// looked up once in files.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { ChartDocument, Pattern } from '../core';
import { candidatePaths, gatherFromTabs, lookUpInFiles, NAME_JOIN, REGATHER_MS, setOfTab, type LookupSources, type SetTab } from '../documents/garment-sets';
import { buildGarmentScene, setPieceList, settingsOutOfRange, type GarmentSetRef, type SceneAnswer } from '../garment/scene';

export interface SetSources extends LookupSources {
  tabs(): readonly SetTab[];
  subscribeTabs(listener: () => void): () => void;
  /** The garment's name as its chart names begin. */
  garmentName(garmentId: string): string;
}

export interface GarmentSetView {
  ref: GarmentSetRef | null;
  charts: Record<string, Pattern>;
  /** Where each gathered piece is open. */
  tabOf: Record<string, string>;
  loading: boolean;
  outOfRange: boolean;
  answer: SceneAnswer | null;
  /** Piece names by id, from the garment. */
  names: Record<string, string>;
  qty: Record<string, number>;
}

export function useGarmentSet(tab: SetTab, sources: SetSources, hoodUp: boolean | undefined): GarmentSetView {
  // The tab's record changes with every snapshot; the set stays the same object while it is the same set.
  const kept = useRef<GarmentSetRef | null>(null);
  const ref = useMemo(() => {
    const next = setOfTab(tab);
    const old = kept.current;
    if (next && old && next.key === old.key && next.tabId === old.tabId && next.input === old.input) return old;
    kept.current = next;
    return next;
  }, [tab]);
  const [gathered, setGathered] = useState<{ charts: Record<string, Pattern>; tabOf: Record<string, string>; seq: number }>({ charts: {}, tabOf: {}, seq: 0 });
  const [fromFiles, setFromFiles] = useState<{ key: string; charts: Record<string, Pattern> } | null>(null);
  const seen = useRef(new Map<string, string[]>());

  // Open tabs, gathered again 120 ms after the last change to any of their charts.
  useEffect(() => {
    if (!ref) return undefined;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let docs: ChartDocument[] = [];
    let unsubs: (() => void)[] = [];
    const gather = () => {
      const found = gatherFromTabs(ref, sources.tabs());
      // Piece ids come from files: records keyed by them have no prototype.
      const charts = Object.create(null) as Record<string, Pattern>;
      const tabOf = Object.create(null) as Record<string, string>;
      for (const [id, g] of found) {
        charts[id] = g.chart;
        if (g.tabId) tabOf[id] = g.tabId;
        if (g.path) seen.current.set(ref.key, [...new Set([...(seen.current.get(ref.key) ?? []), g.path])]);
      }
      setGathered((old) => ({ charts, tabOf, seq: old.seq + 1 }));
      const nowDocs = sources.tabs().flatMap((t) => (t.garment ? t.garment.pieces.map((p) => p.doc) : [t.doc])).filter((d): d is ChartDocument => !!d);
      if (docs.length !== nowDocs.length || docs.some((d, i) => d !== nowDocs[i])) {
        unsubs.forEach((u) => u());
        docs = nowDocs;
        unsubs = docs.map((d) => d.subscribe(later));
      }
    };
    const later = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        gather();
      }, REGATHER_MS);
    };
    gather();
    const stopTabs = sources.subscribeTabs(later);
    return () => {
      if (timer) clearTimeout(timer);
      stopTabs();
      unsubs.forEach((u) => u());
    };
  }, [ref, sources]);

  const list = useMemo(() => (ref ? setPieceList(ref, Object.hasOwn(gathered.charts, 'sleeve_right')) : null), [ref, gathered.charts]);
  const missingKey = useMemo(() => {
    // Nothing is looked up before the open tabs were gathered once.
    if (!ref || !list || gathered.seq === 0) return '';
    return list.pieces.map((p) => p.id).filter((id) => !Object.hasOwn(gathered.charts, id)).join(',');
  }, [ref, list, gathered.charts, gathered.seq]);

  // Pieces missing from the open tabs are looked up in files once per set and missing list.
  useEffect(() => {
    if (!ref || ref.tabId !== undefined || missingKey === '') return undefined;
    const key = `${ref.key}#${missingKey}`;
    if (fromFiles?.key === key) return undefined;
    let live = true;
    void (async () => {
      const openPaths = sources.tabs().map((t) => t.path).filter((p): p is string => !!p);
      const prefix = `${sources.garmentName(ref.garmentId)}${NAME_JOIN}${ref.size}${NAME_JOIN}`;
      const paths = await candidatePaths(prefix, seen.current.get(ref.key) ?? [], openPaths, sources);
      const found = await lookUpInFiles(ref, new Set(missingKey.split(',')), paths, sources);
      const charts = Object.create(null) as Record<string, Pattern>;
      for (const [id, g] of found) {
        charts[id] = g.chart;
        if (g.path) seen.current.set(ref.key, [...new Set([...(seen.current.get(ref.key) ?? []), g.path])]);
      }
      if (live) setFromFiles({ key, charts });
    })().catch(() => {
      if (live) setFromFiles({ key, charts: {} });
    });
    return () => {
      live = false;
    };
  }, [ref, missingKey, sources, fromFiles?.key]);

  const lookupKey = ref ? `${ref.key}#${missingKey}` : '';
  const loading = !!ref && (gathered.seq === 0 || (ref.tabId === undefined && missingKey !== '' && fromFiles?.key !== lookupKey));
  const charts = useMemo(() => Object.assign(Object.create(null) as Record<string, Pattern>, fromFiles?.charts ?? {}, gathered.charts), [fromFiles, gathered]);
  const outOfRange = useMemo(() => (ref ? settingsOutOfRange(ref) : false), [ref]);
  const answer = useMemo(
    () => (ref && !outOfRange ? buildGarmentScene(ref, charts, hoodUp !== undefined ? { hoodUp } : {}) : null),
    // The gathered sequence stands for edits made in place to the charts' cells.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [ref, outOfRange, charts, hoodUp, gathered.seq],
  );
  const names = Object.create(null) as Record<string, string>;
  const qty = Object.create(null) as Record<string, number>;
  for (const p of list?.pieces ?? []) {
    names[p.id] = p.name;
    qty[p.id] = p.qty;
  }
  return { ref, charts, tabOf: gathered.tabOf, loading, outOfRange, answer, names, qty };
}
