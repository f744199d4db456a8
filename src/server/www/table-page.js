// The score table: every board with its top entries, read from /api. Text
// from the server goes into the page only as text (textContent), never as
// markup. Each entry's row is "run-ID", so /table#run-ID shows that entry;
// an entry without a row (below the top, or not verified) is read on its own
// and told in the line above the boards.
'use strict';

function cell(row, text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

function duration(seconds) {
  const m = Math.floor(seconds / 60);
  const s = seconds % 60;
  return m + ':' + String(s).padStart(2, '0');
}

function boardTitle(board) {
  const m = /^bunkers-(\d+)$/.exec(board);
  return m ? m[1] + (m[1] === '1' ? ' bunker' : ' bunkers') : board;
}

function showBoard(board, entries) {
  const section = document.createElement('section');
  section.dataset.board = board;
  const title = document.createElement('h2');
  title.textContent = boardTitle(board);
  section.appendChild(title);
  if (entries.length === 0) {
    const empty = document.createElement('p');
    empty.textContent = 'No verified games yet.';
    section.appendChild(empty);
    return section;
  }
  const table = document.createElement('table');
  const head = table.createTHead().insertRow();
  for (const name of ['#', 'initials', 'score', 'wave', 'date', 'lasted', '']) {
    const th = document.createElement('th');
    th.textContent = name;
    head.appendChild(th);
  }
  const body = table.createTBody();
  entries.forEach((entry, i) => {
    const row = body.insertRow();
    row.dataset.runId = String(entry.id);
    row.id = 'run-' + entry.id;  // the address of an entry: /table#run-ID
    cell(row, String(i + 1));
    cell(row, entry.initials, 'initials');
    cell(row, String(entry.score));
    cell(row, String(entry.wave));
    cell(row, entry.date.slice(0, 10));
    cell(row, duration(entry.seconds));
    cell(row, '').appendChild(watchLink(entry));
  });
  section.appendChild(table);
  return section;
}

async function getJson(path) {
  const response = await fetch(path, { cache: 'no-store' });
  if (!response.ok) throw new Error(path + ': ' + response.status);
  return response.json();
}

const topLimit = 100;

function watchLink(entry) {
  const link = document.createElement('a');
  link.textContent = 'watch';
  // Where the game starts in its recording, when the server kept it: the
  // page then need not search the recording for it (it checks it instead).
  const start = Number.isInteger(entry.start) && entry.start > 0 ? '&start=' + entry.start : '';
  link.href = '/index.html?replay=/api/runs/' + encodeURIComponent(String(entry.id)) + '/recording' + start;
  return link;
}

// What the line above the boards says of an entry that has no row.
function entryWithoutRow(id, run) {
  const entry = 'Entry ' + id + (run.initials ? ' (' + run.initials + ')' : '');
  if (run.state === 'verified') {
    const board = run.board ? boardTitle(run.board) : 'its board';
    return [entry + ': score ' + run.score + ', wave ' + run.wave + ', below the top ' + topLimit + ' of ' + board +
      ' shown here. ', watchLink(run)];
  }
  if (run.state === 'rejected') return [entry + ' was rejected: ' + (run.reason || 'no reason given') + '.'];
  if (run.state === 'held') return [entry + ' is held until the table\'s operator mends a fault of the server.'];
  return [entry + ' is waiting to be checked by replaying it; it is on the table once it is verified.'];
}

// Shows the entry the address asks for (#run-ID): its row marked, or a line
// above the boards when it has none.
async function showAsked() {
  const line = document.getElementById('asked');
  for (const row of document.querySelectorAll('tr.asked')) row.classList.remove('asked');
  const m = /^#run-(\d+)$/.exec(location.hash);
  const row = m ? document.getElementById('run-' + m[1]) : null;
  if (!m || row) {
    line.hidden = true;
    line.replaceChildren();
    if (row) {
      row.classList.add('asked');
      row.scrollIntoView({ block: 'center' });
    }
    return;
  }
  const id = m[1];
  let parts;
  try {
    const response = await fetch('/api/runs/' + id, { cache: 'no-store' });
    if (response.status === 404) parts = ['There is no entry ' + id + ' on this table.'];
    else if (!response.ok) throw new Error(String(response.status));
    else parts = entryWithoutRow(id, await response.json());
  } catch (error) {
    parts = ['Entry ' + id + ' cannot be read now (' + error.message + ').'];
  }
  if (location.hash !== '#run-' + id) return;  // asked for another meanwhile
  line.replaceChildren(...parts.map((part) => (typeof part === 'string' ? document.createTextNode(part) : part)));
  line.hidden = false;
  line.scrollIntoView({ block: 'center' });
}

async function showTable() {
  const status = document.getElementById('status');
  const main = document.getElementById('boards');
  try {
    const boards = await getJson('/api/boards');
    const names = [boards.default].concat(boards.boards.filter((b) => b !== boards.default));
    const sections = await Promise.all(names.map(async (board) =>
      showBoard(board, await getJson('/api/top?board=' + encodeURIComponent(board) + '&limit=' + topLimit))));
    main.replaceChildren(...sections);
    status.textContent = '';
  } catch (error) {
    status.textContent = 'The table cannot be read now (' + error.message + ').';
  }
  // The rows came after the page loaded, so the browser has not scrolled to the asked entry.
  await showAsked();
}

window.addEventListener('hashchange', showAsked);
showTable();
