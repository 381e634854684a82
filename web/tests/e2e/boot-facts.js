// The start-up facts the window writes into the page say what the commands say.
run(async (q) => {
  const facts = window.__quilloraBootFacts;
  await test('the facts answer as platform_info, the version and the folders do', async () => {
    assert(facts && Object.isFrozen(facts), 'facts are on the page, frozen');
    eq(facts.os, (await q.invoke('platform_info')).os);
    eq(facts.version, await q.invoke('plugin:app|version'));
    for (const name of ['AppConfig', 'AppLocalData', 'Document', 'Home'])
      eq(facts.folders[name], await q.invoke('plugin:path|resolve_directory', { directory: name }), name);
  });
});
