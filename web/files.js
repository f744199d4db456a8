// The saved files (zo.cfg, zo.dat, the kept recordings) in localStorage
// under zenthopulas/, byte for byte, one character per byte. A save the
// browser refuses keeps the old copy; the game plays on, and the note
// beside the picture says so.
'use strict';

(() => {
  const page = ZoPage;
  const note = document.getElementById('zo-note');
  const storagePrefix = 'zenthopulas/';

  // The notes about files the browser would not keep, by file name.
  const notes = new Map();
  const noteSubjects = { 'zo.dat': 'Your best score', 'zo.cfg': 'Your settings' };

  function noteSave(name, error) {
    const subject = noteSubjects[name];
    if (!subject) return;
    if (error === null) {
      notes.delete(name);
    } else {
      const full = error && (error.name === 'QuotaExceededError' || error.code === 22);
      notes.set(name, subject + ' could not be saved: ' +
        (full ? "the browser's storage is full." : 'the browser would not store it.'));
    }
    const text = [...notes.values()].join('\n');
    if (note.textContent !== text) {
      note.textContent = text;
      page.relayout();
    }
  }

  // Kept recordings give way to the player's own files when storage is full.
  function dropKeptRecordings() {
    const kept = [];
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key.startsWith(storagePrefix + 'recordings/')) kept.push(key);
    }
    kept.forEach((key) => localStorage.removeItem(key));
    return kept.length > 0;
  }

  // Bytes to a string of one character per byte (in slices: a long
  // recording would overflow the call stack in one apply).
  function byteString(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }

  page.readFile = (name) => {
    try { return localStorage.getItem(storagePrefix + name); } catch (e) { return null; }
  };

  page.writeFile = (name, bytes) => {
    const text = byteString(bytes);
    const store = () => localStorage.setItem(storagePrefix + name, text);
    try {
      try {
        store();
      } catch (e) {
        if (!noteSubjects[name] || !dropKeptRecordings()) throw e;
        store();
      }
      noteSave(name, null);
      return true;
    } catch (e) {
      noteSave(name, e);
      return false;
    }
  };
})();
