// The photo tools: pictures that cannot be used.

export const photoStrings: Readonly<Record<string, string>> = Object.freeze({
  "photo.tooBig.file": "This picture is too big to use (over {max} MB). Try saving a smaller copy.",
  "photo.tooBig.pixels": "This picture is too big to use ({mp} megapixels). Try a copy under {max} megapixels.",
  "photo.set.tooMany": "You can work with {max} pictures at once. Remove one before you add another.",
  "photo.set.tooBig": "That's more picture than we can hold at once. Together your pictures can be about {max} megapixels; remove one, or use a smaller copy of this one.",
  "photo.compose.failed": "We couldn't put these pictures together. Remove one, or use a smaller copy of one of them, and we'll try again.",
  "error.photoUnreadable": "We can't read this picture. Try saving it as a JPG or PNG first.",
  "error.heic": "We can't read HEIC photos on this computer yet. Install the HEIF image extension from the Microsoft Store, or save the photo as a JPG or PNG first.",
});
