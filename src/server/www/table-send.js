// The table page's "send a recording file" form: a kept game's file
// (best.txt, or one of recordings/), chosen or dropped on the page, is sent
// with initials to /api/runs as the game's page sends a game, and followed
// to its verdict. The server checks everything again; the checks here only
// spare a pointless upload. Its answers go into the page as text only.
'use strict';

(() => {
  const form = document.getElementById('send-form');
  const drop = document.getElementById('send-drop');
  const chooser = form.elements.file;
  const field = form.elements.initials;
  const button = form.querySelector('button');
  const named = document.getElementById('send-file');
  const state = document.getElementById('send-state');
  // The server's default --max-body: a larger file is refused before it is read.
  const largest = 4 * 1024 * 1024;
  const pollMs = 1000;
  const pollLimitMs = 10 * 60 * 1000;
  // Shared with the game's page on this origin.
  const initialsKey = 'zenthopulas/initials';

  let file = null;
  let sending = 0;  // a newer send stops the older one's polls

  try { field.value = localStorage.getItem(initialsKey) || ''; } catch (e) { /* no storage */ }

  // The state line: `parts` are text, or { text, href } for a link.
  function say(what, ...parts) {
    state.dataset.state = what;
    state.replaceChildren(...parts.map((part) => {
      if (typeof part === 'string') return document.createTextNode(part);
      const link = document.createElement('a');
      link.textContent = part.text;
      link.href = part.href;
      return link;
    }));
  }

  function choose(chosen) {
    file = chosen || null;
    named.textContent = file ? `${file.name} (${file.size} bytes)` : '';
    say('', '');
  }

  chooser.addEventListener('change', () => choose(chooser.files[0]));

  // A file dropped anywhere on the page is taken; the browser never opens it instead.
  let dragging = 0;
  const over = (on) => drop.classList.toggle('over', on);
  document.addEventListener('dragenter', (e) => { e.preventDefault(); ++dragging; over(true); });
  document.addEventListener('dragleave', () => { if (--dragging <= 0) { dragging = 0; over(false); } });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    dragging = 0;
    over(false);
    const dropped = e.dataTransfer && e.dataTransfer.files;
    if (dropped && dropped.length > 0) choose(dropped[0]);
  });

  async function answerOf(response) {
    try { return await response.json(); } catch (e) { return {}; }
  }

  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function tell(run) {
    const entry = `Entry ${run.id}`;
    if (run.state === 'verified') {
      return say('verified', { text: entry, href: `#run-${run.id}` }, ` is on the table: score ${run.score}, wave ${run.wave}.`);
    }
    if (run.state === 'rejected') return say('rejected', `${entry} was rejected: ${run.reason || 'no reason given'}.`);
    return say('queued', `${entry} is waiting to be checked by replaying it...`);
  }

  async function follow(id, mine) {
    const until = Date.now() + pollLimitMs;
    while (mine === sending && Date.now() < until) {
      await wait(pollMs);
      if (mine !== sending) return;
      try {
        const response = await fetch(`/api/runs/${id}`, { cache: 'no-store' });
        if (!response.ok) continue;
        const run = await answerOf(response);
        if (mine !== sending) return;
        if (run.state === 'verified') {
          // The table again, with the new entry in it and shown, before the link to it.
          location.hash = `run-${id}`;
          await showTable();
          tell({ ...run, id });
          return;
        }
        tell({ ...run, id });
        if (run.state === 'rejected') return;
      } catch (e) { /* the network comes back, or the time runs out */ }
    }
    if (mine === sending) say('queued', `Entry ${id}: no verdict yet; the table will show it once it is checked.`);
  }

  function refuse(text) {
    say('refused', text);
    button.disabled = false;
  }

  form.addEventListener('submit', async (e) => {
    e.preventDefault();
    const initials = field.value.toUpperCase();
    if (!file) return refuse('Choose a recording file first, or drop it on the page.');
    if (!/^[A-Z0-9 ]{1,3}$/.test(initials)) return refuse('Initials: 1 to 3 letters, digits or spaces.');
    if (file.size === 0) return refuse(`Not sent: ${file.name} is empty.`);
    if (file.size > largest) {
      return refuse(`Not sent: ${file.name} is ${file.size} bytes; a recording the table takes is at most ${largest}.`);
    }
    try { localStorage.setItem(initialsKey, initials); } catch (error) { /* kept for this time only */ }
    const mine = ++sending;
    button.disabled = true;
    say('sending', `Sending ${file.name}...`);
    try {
      const body = await file.arrayBuffer();
      const response = await fetch(`/api/runs?initials=${encodeURIComponent(initials)}`,
        { method: 'POST', body, headers: { 'Content-Type': 'text/plain' }, cache: 'no-store' });
      const answer = await answerOf(response);
      if (mine !== sending) return;
      button.disabled = false;
      // 409: the same recording or game was sent before; its entry says why.
      if (response.status === 409 && Number.isInteger(answer.id)) return tell({ ...answer, state: 'rejected' });
      if (response.status !== 202 || !Number.isInteger(answer.id)) {
        return refuse(`Not sent: ${answer.error || answer.reason || `the server answered ${response.status}`}.`);
      }
      tell({ ...answer, state: 'queued' });
      follow(answer.id, mine);
    } catch (error) {
      if (mine === sending) refuse('Not sent: the file could not be read or the server cannot be reached.');
    }
  });
})();
