// Saves a large chart again and again until the runner kills the program in
// the middle of one; the next start must sweep what the cut save left.
run(async (q) => {
  const folder = (await q.invoke('charts_folder_info', { probe: true })).path;
  const body = new Uint8Array(48 << 20).fill(7);
  const headers = { path: encodeURIComponent(folder + '/Big.quillora') };
  console.log('QUILLORA-E2E-SAVING');
  for (;;) await q.invoke('save_file_atomic', body, { headers });
});
