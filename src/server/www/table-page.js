// The score table: every board with its top entries, read from /api. Text
// from the server goes into the page only as text (textContent), never as
// markup. Each entry's row is "run-ID", so /table#run-ID shows that entry.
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
    const link = document.createElement('a');
    link.textContent = 'watch';
    // Where the game starts in its recording, when the server kept it: the
    // page then need not search the recording for it (it checks it instead).
    const start = Number.isInteger(entry.start) && entry.start > 0 ? '&start=' + entry.start : '';
    link.href = '/index.html?replay=/api/runs/' + encodeURIComponent(String(entry.id)) + '/recording' + start;
    cell(row, '').appendChild(link);
  });
  section.appendChild(table);
  return section;
}

async function getJson(path) {
  const response = await fetch(path, { cache: 'no-store' });
  if (!response.ok) throw new Error(path + ': ' + response.status);
  return response.json();
}

async function showTable() {
  const status = document.getElementById('status');
  const main = document.getElementById('boards');
  try {
    const boards = await getJson('/api/boards');
    const names = [boards.default].concat(boards.boards.filter((b) => b !== boards.default));
    const sections = await Promise.all(names.map(async (board) =>
      showBoard(board, await getJson('/api/top?board=' + encodeURIComponent(board) + '&limit=100'))));
    main.replaceChildren(...sections);
    status.textContent = '';
    // The rows came after the page loaded, so the browser has not scrolled to the asked entry.
    const asked = location.hash.length > 1 ? document.getElementById(location.hash.slice(1)) : null;
    if (asked) {
      asked.classList.add('asked');
      asked.scrollIntoView({ block: 'center' });
    }
  } catch (error) {
    status.textContent = 'The table cannot be read now (' + error.message + ').';
  }
}

showTable();
