// ?replay=NAME plays a recording (&game=N: its N-th game instead of its
// last; &start=N: where its game starts, as the table's link says, checked
// by the replay): the recording is fetched before the game loads; the first run of
// the program plays it, the runs after it are the player's. The replay note
// beside the picture names the game watched, with its player's initials
// when the page's own server keeps the recording (asked of it, never taken
// from the link), and links back to the table for a server's recording.
'use strict';

(() => {
  const page = ZoPage;
  const replayNote = document.getElementById('zo-replay');
  let runs = 0;  // the program's runs in this page

  page.replayName = '';
  page.replayText = null;
  page.gameAsked = /^[1-9][0-9]{0,5}$/.test(page.query.get('game') || '') ? Number(page.query.get('game')) : 0;
  // &start=N: where the table says the game starts; the replay checks it.
  page.startAsked = /^[1-9][0-9]{0,8}$/.test(page.query.get('start') || '') ? Number(page.query.get('start')) : 0;

  // The name asked for: null when none, '' when it is not one the page plays.
  function askedName() {
    const name = page.query.get('replay');
    if (name === null) return null;
    // A plain file name from the page's own folder, or a recording that the
    // page's own server keeps (an absolute path on this origin); nothing else.
    const plain = /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/.test(name);
    const kept = /^\/api\/runs\/[1-9][0-9]{0,15}\/recording$/.test(name);
    return plain || kept ? name : '';
  }

  const watched = { initials: null, game: null };
  function sayWatched() {
    const who = watched.initials === null ? 'Replay' : `Replay of ${watched.initials}'s game`;
    const game = watched.game;
    const what = game === null ? '' : `: score ${game.score}, wave ${game.wave}` +
      (page.gameAsked ? ` (game ${game.number} of the recording)` : '');
    replayNote.querySelector('span').textContent = `${who}${what}.`;
    page.relayout();
  }

  async function askInitials(name) {
    const id = /^\/api\/runs\/([0-9]+)\/recording$/.exec(name);
    if (!id) return;
    try {
      const response = await fetch(`/api/runs/${id[1]}`, { cache: 'no-store' });
      const run = response.ok ? await response.json() : null;
      if (run && typeof run.initials === 'string') {
        watched.initials = run.initials;
        // The entry's score and wave, until the replay tells its own game's.
        if (watched.game === null && !page.gameAsked && Number.isInteger(run.score) && Number.isInteger(run.wave)) {
          watched.game = { number: 0, score: run.score, wave: run.wave };
        }
        sayWatched();
      }
    } catch (e) { /* the note goes without them */ }
  }

  // The game of the recording that is watched (from its first present on).
  page.watching = (number, score, wave) => {
    watched.game = { number, score, wave };
    sayWatched();
  };

  // Fetches the recording asked for, if any; false (having said why) when it cannot be played.
  page.fetchReplay = async () => {
    const name = askedName();
    if (name === '') {
      page.fail("The recording must be a plain file name of the page's folder or this server's /api/runs/ID/recording.");
      return false;
    }
    if (name === null) return true;
    try {
      const response = await fetch(name, { cache: 'no-store', redirect: 'error' });
      if (!response.ok) throw new Error(response.status);
      page.replayName = name;
      page.replayText = await response.text();
      sayWatched();
      askInitials(name);
      return true;
    } catch (e) {
      page.fail('The recording ' + name + ' could not be loaded.');
      return false;
    }
  };

  window.addEventListener('zo-started', () => {
    const replaying = page.replayText !== null && runs++ === 0;
    page.watchingReplay = replaying;
    document.body.classList.toggle('replay', replaying);
    replayNote.hidden = !replaying;
    replayNote.querySelector('a').hidden = !page.replayName.startsWith('/api/');
    // A replay runs ahead to its game first, without showing it.
    if (replaying) {
      page.message.dataset.skipping = '1';
      page.say('Finding the game...');
    }
  });
})();
