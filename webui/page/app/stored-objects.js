// The user's preset sets in local storage: one JSON object per key. A storage that
// cannot be read, or text that is not one object, gives an empty set; a refused
// write leaves the set alive in the page's own copy.
const ownKey = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

function readStoredObject(key) {
  try {
    const stored = JSON.parse(localStorage.getItem(key));
    return stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {};
  } catch {
    return {};
  }
}

function writeStoredObject(key, all) {
  try {
    localStorage.setItem(key, JSON.stringify(all));
  } catch {
    // Storage refused: the caller's copy lives on for this page's lifetime.
  }
}
