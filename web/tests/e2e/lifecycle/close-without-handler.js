// A page whose boot failed before its bridge was up has no close handler:
// the title-bar close button then closes the window (and the program ends).
window.__quilloraTest.ready().then(async (q) => {
  delete window.__quilloraEvent;
  console.log('QUILLORA-E2E-NO-HANDLER');
  await q.invoke('test_close_window');
});
