// The launch benchmark's page side: when the first frame came and when the
// start screen was painted, as wall-clock milliseconds. The start screen is
// watched for as it is added (a poll would add up to its interval to the
// reading), then two frames let the frame that shows it reach the screen.
run(async () => {
  const present = () => document.querySelector('.ql-startscreen') !== null;
  await new Promise((resolve, reject) => {
    if (present()) return resolve();
    const timer = setTimeout(() => {
      observer.disconnect();
      reject(new Error('no start screen after 60 s'));
    }, 60000);
    const observer = new MutationObserver(() => {
      if (!present()) return;
      observer.disconnect();
      clearTimeout(timer);
      resolve();
    });
    observer.observe(document, { childList: true, subtree: true });
  });
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const painted = performance.timeOrigin + performance.now();
  const first = performance.timeOrigin + (window.__quilloraFirstFrameAt ?? NaN);
  console.log(`QUILLORA-LAUNCH ${first.toFixed(1)} ${painted.toFixed(1)}`);
});
