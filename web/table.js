// Sending a game to the score server's table, where the page is served by
// one: after a game over with a score, the game keeps the game's recording
// in localStorage and says so with a 'zo-game-kept' event; the page then
// offers "Send this game to the table: initials [___] [Send]", posts that
// recording to /api/runs?initials=ABC on its own origin and shows the
// entry's state until the server has verified or rejected it; a verified
// entry links to its row on the table page (/table#run-ID).
// The score server marks the page's files it serves with a Score-Table
// header; the page asks for it with one HEAD of its own document at the
// first kept game, so a page served by anything else asks nothing of /api/.
// document.body.dataset.table then says 'server' or 'none'.
'use strict';

(() => {
  const form = document.getElementById('zo-send');
  const field = form.elements.initials;
  const state = document.getElementById('zo-send-state');
  const recordingKey = 'zenthopulas/recordings/last.txt';
  const initialsKey = 'zenthopulas/initials';
  const pollMs = 1000;
  const pollLimitMs = 10 * 60 * 1000;

  let kept = null;     // { recording, score, wave } of the game on offer
  let entry = 0;       // a new offer or a new send makes the older polls stop
  // Whether a score server serves the page: asked once, when first needed.
  let server = null;
  function askServer() {
    if (!server) {
      server = fetch(location.pathname, { method: 'HEAD', cache: 'no-store' })
        .then((r) => r.ok && r.headers.get('Score-Table') === '/table')
        .catch(() => false)
        .then((answers) => {
          document.body.dataset.table = answers ? 'server' : 'none';
          return answers;
        });
    }
    return server;
  }

  function relayout() { window.dispatchEvent(new Event('zo-relayout')); }

  // The state's text; `link` (an entry's id) makes its first words a link to that entry's row on the table.
  function say(text, link = 0) {
    const words = link ? /^Entry \d+ is on the table/.exec(text) : null;
    if (words) {
      const a = document.createElement('a');
      a.href = `/table#run-${link}`;
      a.textContent = words[0];
      state.replaceChildren(a, text.slice(words[0].length));
    } else {
      state.textContent = text;
    }
    relayout();
  }

  function offer(game) {
    kept = game;
    ++entry;
    form.hidden = false;
    field.disabled = false;
    form.querySelector('button').disabled = false;
    try { field.value = localStorage.getItem(initialsKey) || ''; } catch (e) { /* no storage */ }
    say(`Your score: ${game.score}.`);
  }

  window.addEventListener('zo-game-kept', (e) => {
    const detail = e.detail || {};
    let recording = null;
    try { recording = localStorage.getItem(recordingKey); } catch (error) { /* no storage */ }
    if (!(detail.score > 0) || !recording) return;
    const game = { recording, score: detail.score, wave: detail.wave };
    askServer().then((answers) => { if (answers) offer(game); });
  });

  async function answerOf(response) {
    try { return await response.json(); } catch (e) { return {}; }
  }

  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function describe(run) {
    if (run.state === 'verified') return `Entry ${run.id} is on the table: score ${run.score}, wave ${run.wave}.`;
    if (run.state === 'rejected') return `Entry ${run.id} was rejected: ${run.reason || 'no reason given'}.`;
    return `Entry ${run.id} is waiting to be checked by replaying it...`;
  }

  async function follow(id, mine) {
    const until = Date.now() + pollLimitMs;
    while (mine === entry && Date.now() < until) {
      await wait(pollMs);
      if (mine !== entry) return;
      try {
        const response = await fetch(`/api/runs/${id}`, { cache: 'no-store' });
        if (!response.ok) continue;
        const run = await answerOf(response);
        if (mine !== entry) return;
        say(describe({ ...run, id }), id);
        if (run.state === 'verified' || run.state === 'rejected') return;
      } catch (e) { /* the network comes back, or the time runs out */ }
    }
    if (mine === entry) say(`Entry ${id}: no verdict yet; the table will show it once it is checked.`);
  }

  form.addEventListener('submit', async (e) => {
    e.preventDefault();
    const initials = field.value.toUpperCase();
    if (!/^[A-Z0-9 ]{1,3}$/.test(initials)) return say('Initials: 1 to 3 letters, digits or spaces.');
    if (!kept) return;
    try { localStorage.setItem(initialsKey, initials); } catch (error) { /* kept for this time only */ }
    const mine = ++entry;
    field.disabled = true;
    form.querySelector('button').disabled = true;
    say('Sending...');
    try {
      // The recording's bytes, kept one character each.
      const body = Uint8Array.from(kept.recording, (c) => c.charCodeAt(0));
      const response = await fetch(`/api/runs?initials=${encodeURIComponent(initials)}`,
        { method: 'POST', body, headers: { 'Content-Type': 'text/plain' }, cache: 'no-store' });
      const answer = await answerOf(response);
      if (mine !== entry) return;
      if (response.status !== 202 || !Number.isInteger(answer.id)) {
        field.disabled = false;
        form.querySelector('button').disabled = false;
        return say(`Not sent: ${answer.error || answer.reason || `the server answered ${response.status}`}.`);
      }
      say(describe({ ...answer, state: 'queued' }));
      follow(answer.id, mine);
    } catch (error) {
      field.disabled = false;
      form.querySelector('button').disabled = false;
      say('Not sent: the server cannot be reached.');
    }
  });
})();
