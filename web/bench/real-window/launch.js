// The launch benchmark's page side: when the first frame came and when the
// start screen was painted, as wall-clock milliseconds.
run(async () => {
  await waitFor(() => document.querySelector('.ql-startscreen'), 60000);
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const painted = performance.timeOrigin + performance.now();
  const first = performance.timeOrigin + (window.__quilloraFirstFrameAt ?? NaN);
  console.log(`QUILLORA-LAUNCH ${first.toFixed(1)} ${painted.toFixed(1)}`);
});
