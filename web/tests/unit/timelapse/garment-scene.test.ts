import { describe, expect, it } from 'vitest';
import type { Pattern } from '../../../src/core';
import { buildGarmentScene, type GarmentScene, type SceneSetRef } from '../../../src/garment/scene';
import { madeGarment } from '../garment/made-garment';
import { GarmentVideoScene, garmentVideoCharts, type VideoOptions } from '../../../src/timelapse';

/** A garment made as the wizard makes it, its scene built from all its charts. */
async function made(engineId: string): Promise<{ scene: GarmentScene; charts: Record<string, Pattern> }> {
  const { ref, charts } = await madeGarment(engineId);
  return { scene: buildGarmentScene(ref, charts)!.scene, charts };
}

const options = (o: Partial<VideoOptions> = {}): VideoOptions => ({
  shape: 'square', speed: 'speedsUp', seconds: 10, fps: 30, holdSeconds: 1.5, endCardSeconds: 1.5, quilloraCardSeconds: 1.5,
  quilloraLogos: null, brand: null, previewLabel: '', bitrate: 6_000_000, previewScale: 0.1, ...o,
});

const hoodie = made('zip-hood-hoodie');
const hat = made('beanie-hat');

describe('garment video scene', () => {
  it.each([
    ['a hoodie, shown from the back too', hoodie, { fill: 161, assembly: 43, seams: 26, backReveal: 26, hold: 45 }, 301],
    ['a hat, from the front only', hat, { fill: 186, assembly: 43, seams: 26, backReveal: 0, hold: 45 }, 300],
  ])('splits 10 s of %s into its phases (s = 8.5: assembly 1.445 s, seams and back 0.85 s each)', async (_name, garment, times, frames) => {
    const { scene, charts } = await garment;
    const video = new GarmentVideoScene(scene, garmentVideoCharts(charts), options());
    expect(video.times).toMatchObject(times);
    expect(video.frameCount).toBe(frames);
    expect(video.frameCount).toBe(Object.values(video.times).reduce((a, b) => a + b, 0));
    expect([video.width, video.height]).toEqual([108, 108]);
  });

  it('fills rows from nothing on the first frame to every row at the end of the fill', async () => {
    const { scene, charts } = await hoodie;
    const video = new GarmentVideoScene(scene, garmentVideoCharts(charts), options());
    const first = video.rowsAt(0), last = video.rowsAt(video.times.fill - 1);
    expect(first.reduce((a, b) => a + b, 0)).toBeLessThan(last.reduce((a, b) => a + b, 0));
    expect(last).toEqual(video.rowsAt(10_000));
    // The table changes as rows are done; the last picture frame is the hold; a frame past the end is the last.
    expect(Array.from(video.frame(0).data)).not.toEqual(Array.from(video.frame(video.times.fill - 1).data));
    expect(Array.from(video.frame(10_000).data)).toEqual(Array.from(video.frame(video.frameCount - 1).data));
  });

  it.each([
    ['in the fill', (v: GarmentVideoScene) => Math.floor(v.times.fill / 2), (v: GarmentVideoScene) => v.times.fill - 1],
    ['from the seams back into the fill', (v: GarmentVideoScene) => 20, (v: GarmentVideoScene) => v.times.fill + v.times.assembly + 5],
    ['in the assembly', (v: GarmentVideoScene) => v.times.fill + 10, (v: GarmentVideoScene) => v.times.fill + 30],
  ])('stepping back %s draws the same picture as a fresh scene', async (_name, early, late) => {
    const { scene, charts } = await hoodie;
    const make = () => new GarmentVideoScene(scene, garmentVideoCharts(charts), options());
    const video = make();
    for (let i = 0; i <= late(video); i += 7) video.frame(i);
    const back = video.frame(early(video));
    expect(Array.from(back.data)).toEqual(Array.from(make().frame(early(video)).data));
  });

  it('shows a missing piece as a placeholder and counts it', async () => {
    const { scene, charts } = await hat;
    const some = Object.keys(charts)[0]!;
    const without = { ...charts };
    delete without[some];
    const answer = buildGarmentScene({ garmentId: scene.garmentId, size: scene.size, input: (charts[some]!.extensions['quillora.patternMaker'] as Record<string, unknown>).input as SceneSetRef['input'] }, without)!;
    const video = new GarmentVideoScene(answer.scene, garmentVideoCharts(without), options());
    expect(video.missing).toBe(1);
    // The placeholder is on the table from the first frame.
    const bg = video.frame(0).data;
    let painted = 0;
    for (let i = 0; i < bg.length; i += 4) if (bg[i] !== 236 || bg[i + 1] !== 233) painted++;
    expect(painted).toBeGreaterThan(0);
  });

  it('takes piece ids from files as plain keys and leaves out a chart whose squares do not fill its grid', async () => {
    const { scene, charts } = await hat;
    const ids = Object.keys(charts);
    const hostile = JSON.parse(`{"__proto__": {"grid": {"cols": 1, "rows": 1}, "cells": [], "palette": []}}`) as Record<string, never>;
    const light = garmentVideoCharts({ ...hostile, ...charts });
    expect(Object.getPrototypeOf(light)).toBeNull();
    expect(Object.keys(light).sort()).toEqual(['__proto__', ...ids].sort());
    // A short chart is not painted row by row: nothing of it is on the table.
    const short = { ...light, [ids[0]!]: { ...light[ids[0]!]!, cells: new Uint16Array(3) } };
    const video = new GarmentVideoScene(scene, short, options());
    expect(video.rowsAt(video.times.fill - 1)).toHaveLength(ids.length - 1);
  });
});
