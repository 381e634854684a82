// The bridge is up but nothing in the page listens for the close request
// (the interface stayed out): the title-bar close button closes the window.
window.__quilloraTest.ready().then(async (q) => {
  console.log('QUILLORA-E2E-NO-LISTENER');
  await q.invoke('test_close_window');
});
