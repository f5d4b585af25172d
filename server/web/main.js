// The office's month in a browser: asks the server for one month at a time
// and draws it, logs in with the office's accounts, changes entries and
// follows every change as it is made. This module wires the others: the
// page's state is the one object below, owned here and passed to the
// drawing.
import * as api from './api.js';
import { LiveUpdates } from './live.js';
import * as render from './render.js';

const { $ } = render;

// Asks again now and then, so an open page moves on to a new day (changes
// come as they are made).
const REFRESH_MS = 5 * 60 * 1000;

const state = {
  shown: { year: 0, month: 0 },
  today: null,          // {year, month, day} of the server
  drawn: null,          // the month on the screen, as the server answered it
  session: null,        // who is logged in (/api/session), once known
  editing: null,        // the list line a modify changes; null: an add
  sessionKnown: Promise.resolve(),  // settled once /api/session answered
};

// Where the page is one column of days: the query the phone's style sheet
// is linked with.
const phone = window.matchMedia($('phone-style').media);
const askMonth = api.monthAsker();
const live = new LiveUpdates({ changed: reload, away: render.setAway, gaveUp: () => state.session && start() });

const mayChange = () => !!state.session && state.session.member;

function draw(data) {
  state.drawn = data;
  state.shown = { year: data.year, month: data.month };
  state.today = render.parseDate(data.today.date);
  render.draw(data, phone.matches, mayChange());
}

async function load(year, month) {
  document.body.setAttribute('aria-busy', 'true');
  const result = await askMonth(year, month);
  try {
    if (!result.newest()) return;
    if (result.status === 401) {
      showLogin(result);
      return;
    }
    if (!result.ok || !Array.isArray(result.data.days)) {
      render.showStatus(result.offline ? render.word('offline')
        : result.error ?? render.word('month-failed', result.status));
      return;
    }
    // Drawn once, with the edit controls the session allows.
    await state.sessionKnown;
    if (!result.newest() || !$('login').hidden) return;
    render.clearStatus();
    draw(result.data);
  } finally {
    if (result.newest()) document.body.removeAttribute('aria-busy');
  }
}

function monthInHash() {
  const m = /^#(\d{4})-(\d{1,2})$/.exec(location.hash);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  return month >= 1 && month <= 12 ? { year, month } : null;
}

function reload() {
  const wanted = monthInHash();
  if (wanted) load(wanted.year, wanted.month);
  else load();
}

function go(year, month) {
  const hash = `#${year}-${render.pad(month)}`;
  if (location.hash === hash) load(year, month);
  else location.hash = hash;  // the hashchange loads it; the browser's back button returns
}

function step(by) {
  if (!state.shown.year) return;
  const index = state.shown.year * 12 + (state.shown.month - 1) + by;
  go(Math.floor(index / 12), (index % 12) + 1);
}

// ---- who is logged in ----

// Why a page that had a session is back at the log-in: the server names how
// the session ended; a page of an office without accounts meets the first one.
function endedWord(answer, had) {
  const ended = answer && answer.data ? answer.data.ended : null;
  if (typeof ended === 'string' && render.hasWord(`ended-${ended}`)) return render.word(`ended-${ended}`);
  if (!had) return '';
  return had.accounts ? render.word('ended') : render.word('accounts-made');
}

// answer: the 401 that sent the page here (none: the user logged out).
function showLogin(answer) {
  const reason = endedWord(answer, state.session);
  state.session = null;
  live.stop();
  // Nothing of the schedule stays in a page that may no longer read it.
  state.drawn = null;
  render.clearMonth();
  render.showLogin();
  // The first refusal says why; the others that follow it say no more.
  if (reason || !answer) render.showLoginReason(reason);
}

async function askSession() {
  const result = await api.session();
  if (result.status === 401) {
    showLogin(result);
  } else if (result.ok) {
    state.session = result.data;
    render.showSession(result.data);
    live.start();
    if (state.drawn) draw(state.drawn);  // with or without the edit controls
  } else {
    render.showStatus(result.offline ? render.word('offline') : result.error ?? render.word('answer', result.status));
  }
}

function start() {
  state.sessionKnown = askSession();
  return state.sessionKnown;
}

$('login-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  render.showLoginError('');
  $('login-submit').disabled = true;
  try {
    const result = await api.logIn($('login-name').value, $('login-password').value);
    if (!result.ok) {
      render.showLoginError(result.offline ? render.word('offline-login')
        : result.error ?? render.word('answer', result.status));
      return;
    }
    $('login-password').value = '';
    await start();
    reload();
  } finally {
    $('login-submit').disabled = false;
  }
});

$('logout').addEventListener('click', async () => {
  // Logged out here whatever the server answers: the page forgets who it was.
  await api.logOut();
  showLogin();
});

// ---- the entry dialog ----

async function send(body) {
  render.showEditError('');
  render.setSending(true);
  try {
    const result = await api.changeEntries(body);
    if (result.status === 401) {
      showLogin(result);
    } else if (!result.ok) {
      render.showEditError(result.offline ? render.word('offline-change')
        : result.error ?? render.word('answer', result.status));
    } else {
      render.closeEditor();
      live.changed();
    }
  } finally {
    render.setSending(false);
  }
}

function openAdd(iso) {
  state.editing = null;
  render.openAdd(iso);
}

$('editor-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const person = $('edit-person').value;
  // Sent as typed: the server follows the entry dialog's rules, makes
  // half-width commas and blanks full-width, and words any refusal.
  const text = $('edit-text').value;
  if (state.editing) send({ action: 'modify', line: state.editing, person, text, date: $('edit-from').value });
  else send({ action: 'add', person, text, from: $('edit-from').value, to: $('edit-to').value });
});
// One listener each for the days' ＋ and the lines' buttons: a busy month draws quickly.
$('month').addEventListener('click', (event) => {
  const add = event.target.closest('.cell-add');
  const { drawn } = state;
  if (add && drawn) openAdd(render.isoDate(drawn.year, drawn.month, Number(add.closest('.cell').dataset.day)));
});
$('list').addEventListener('click', (event) => {
  const change = event.target.closest('.line-edit');
  const line = change && state.drawn ? state.drawn.list[Number(change.dataset.index)] : null;
  if (!line) return;
  state.editing = line.line;
  render.openModify(state.drawn, line);
});
$('edit-cancel').addEventListener('click', render.closeEditor);
$('edit-delete').addEventListener('click', () => render.askDelete(true));
$('delete-no').addEventListener('click', () => render.askDelete(false));
$('delete-yes').addEventListener('click', () => send({ action: 'delete', line: state.editing }));
$('add').addEventListener('click', () => {
  const { shown, today } = state;
  const day = today && shown.year === today.year && shown.month === today.month ? today.day : 1;
  openAdd(render.isoDate(shown.year || today.year, shown.month || today.month, day));
});

// ---- the month's steps ----

$('prev').addEventListener('click', () => step(-1));
$('next').addEventListener('click', () => step(1));
$('today').addEventListener('click', () => {
  if (state.today) go(state.today.year, state.today.month);
  else load();
});
$('retry').addEventListener('click', reload);
// A window that grows or shrinks past a phone's width gets its days again.
phone.addEventListener('change', () => {
  if (state.drawn) render.drawMonth(state.drawn, phone.matches, mayChange());
});
window.addEventListener('hashchange', reload);
document.addEventListener('visibilitychange', () => {
  if (!document.hidden) reload();
});
setInterval(() => {
  if (!document.hidden && state.session) reload();
}, REFRESH_MS);
reload();
start();
