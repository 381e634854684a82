// The photo screens' titles, shown by the start screen's steps before the screens load;
// the rest come with the editor's table.

export const photoScreenEarlyStrings: Readonly<Record<string, string>> = Object.freeze({
  "photo.screen.title": "Make a chart from a photo",
  "photo.screen.portraitTitle": "Portrait Studio",
});
