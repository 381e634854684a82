// The colour panel's yarn texts, the shade picker's, and the layers panel's later additions.

export const editorYarnStrings: Readonly<Record<string, string>> = Object.freeze({
  "layers.deleteText.title": "Delete this text?",
  "layers.deleteText.words": "“{words}”",
  "layers.menu.selectContents": "Select what’s on this layer",
  "layers.thumb": "Thumbnail of {name}",
});
