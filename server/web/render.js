// Drawing: the month's grid, today's band, the month's list, the log-in and
// the entry dialog. The repeated parts are the page's <template>s, cloned;
// the page's words are its own (the "words" template, the weekday heads);
// every text from the schedule or the server goes in as text, never as
// markup.

export const $ = (id) => document.getElementById(id);

// Entries a day cell of the grid shows before "他N件" opens the rest.
const CELL_ENTRIES = 4;
// The months the server shows.
const FIRST_YEAR = 1873;
const LAST_YEAR = 9999;

function clone(templateId) {
  return $(templateId).content.firstElementChild.cloneNode(true);
}

// The page's words, each split where its values go: read once.
const words = new Map([...$('words').content.querySelectorAll('[data-word]')].map((e) => {
  const parts = [];
  let text = '';
  for (const node of e.childNodes) {
    if (node.nodeName === 'VAR') {
      parts.push(text);
      text = '';
    } else {
      text += node.textContent;
    }
  }
  parts.push(text);
  return [e.dataset.word, parts];
}));

export const hasWord = (name) => words.has(name);

// One of the page's words with its values put in, as text.
export function word(name, ...values) {
  const parts = words.get(name);
  return parts.reduce((text, part, i) => text + (i ? String(values[i - 1] ?? '') : '') + part, '');
}

// The weekdays' names as the grid's heads have them, Sunday first.
const WEEKDAYS = [...document.querySelectorAll('.weekdays li')].map((e) => e.textContent);

export const pad = (n) => String(n).padStart(2, '0');

export const isoDate = (year, month, day) => `${String(year).padStart(4, '0')}-${pad(month)}-${pad(day)}`;

export function parseDate(iso) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso || '');
  return m ? { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) } : null;
}

function weekdayOf(year, month, day) {
  return new Date(Date.UTC(year, month - 1, day)).getUTCDay();
}

// "[山田年休]" reads better as 山田年休: the brackets are the entry
// dialog's, not the person's words.
export function entryText(text) {
  return text.length >= 2 && text.startsWith('[') && text.endsWith(']') ? text.slice(1, -1) : text;
}

function kindClass(kind) {
  return { holiday: 'hol', sunday: 'sun', saturday: 'sat' }[kind] || '';
}

// ---- messages ----

export function showStatus(text) {
  $('status-text').textContent = text;
  $('status').hidden = false;
}

export function clearStatus() {
  $('status').hidden = true;
  $('status-text').textContent = '';
}

export function setAway(away) {
  $('away').hidden = !away;
  document.documentElement.dataset.live = away ? 'away' : 'live';
}

// ---- the month ----

function drawAbsent(data) {
  const t = parseDate(data.today.date);
  $('absent-date').textContent = t ? word('absent-date', t.month, t.day, WEEKDAYS[weekdayOf(t.year, t.month, t.day)]) : '';
  $('absent-list').replaceChildren(...data.today.entries.map((text) => {
    const item = clone('chip-template');
    item.textContent = entryText(text);
    item.title = text;
    return item;
  }));
  $('absent-none').hidden = data.today.entries.length > 0;
}

function addEntries(list, entries, extra) {
  for (const text of entries) {
    const item = clone('entry-template');
    if (extra) item.classList.add('extra');
    item.textContent = entryText(text);
    item.title = text;
    list.append(item);
  }
}

function drawDay(data, day, phone, mayChange) {
  const cell = clone('day-template');
  const kind = kindClass(day.kind);
  if (kind) cell.classList.add(kind);
  cell.dataset.day = String(day.day);
  const part = (className) => cell.querySelector(`.${className}`);
  part('num').textContent = String(day.day);
  part('wd').textContent = word('weekday', WEEKDAYS[day.weekday]);
  if (day.today) {
    cell.classList.add('is-today');
    cell.setAttribute('aria-current', 'date');
  } else {
    part('today-mark').remove();
  }
  if (day.holidays.length) part('hol-name').textContent = day.holidays.join('・');
  else part('hol-name').remove();
  if (data.rokuyo && day.rokuyo) part('rokuyo').textContent = day.rokuyo;
  else part('rokuyo').remove();
  if (mayChange) part('cell-add').setAttribute('aria-label', word('add-on', data.month, day.day));
  else part('cell-add').remove();
  if (!day.entries.length) {
    cell.classList.add('empty');
    return cell;
  }
  const entries = clone('entries-template');
  // A phone lists a day's every entry; the grid the first few, the rest
  // made when they are asked for (a busy month stays quick).
  addEntries(entries, phone ? day.entries : day.entries.slice(0, CELL_ENTRIES), false);
  cell.append(entries);
  if (!phone && day.entries.length > CELL_ENTRIES) {
    const more = clone('more-template');
    more.querySelector('.more-count').textContent = word('more', day.entries.length - CELL_ENTRIES);
    more.addEventListener('click', () => {
      if (!cell.classList.contains('filled')) {
        addEntries(entries, day.entries.slice(CELL_ENTRIES), true);
        cell.classList.add('filled');
      }
      const open = cell.classList.toggle('open');
      more.setAttribute('aria-expanded', String(open));
      more.querySelector('.more-count').hidden = open;
      more.querySelector('.more-close').hidden = !open;
    });
    cell.append(more);
  }
  return cell;
}

// The month's grid of days, Sunday first; `phone`: one column, every entry.
export function drawMonth(data, phone, mayChange) {
  const cells = [];
  const lead = data.days.length ? data.days[0].weekday : 0;
  for (let i = 0; i < lead; ++i) cells.push(clone('blank-template'));
  for (const day of data.days) cells.push(drawDay(data, day, phone, mayChange));
  const trail = (7 - (cells.length % 7)) % 7;
  for (let i = 0; i < trail; ++i) cells.push(clone('blank-template'));
  $('month').replaceChildren(...cells);
}

function drawList(data, mayChange) {
  const lines = data.list.map((line, index) => {
    const item = clone('line-template');
    const part = (className) => item.querySelector(`.${className}`);
    if (line.day) {
      const weekday = weekdayOf(data.year, data.month, line.day);
      const kind = data.days[line.day - 1] ? kindClass(data.days[line.day - 1].kind) : '';
      if (kind) part('line-date').classList.add(kind);
      part('line-day').textContent = word('day', data.month, line.day);
      part('line-wd').textContent = word('weekday', WEEKDAYS[weekday]);
      part('line-text').textContent = entryText(line.text);
    } else {
      part('line-date').remove();
      part('line-text').textContent = line.line;
    }
    if (mayChange && line.day) {
      part('line-edit').setAttribute('aria-label', word('change', entryText(line.text)));
      part('line-edit').dataset.index = String(index);
    } else {
      part('line-edit').remove();
    }
    item.title = line.line;
    return item;
  });
  $('list').replaceChildren(...lines);
  $('list-none').hidden = data.list.length > 0;
}

// The whole month as the server answered it.
export function draw(data, phone, mayChange) {
  const today = parseDate(data.today.date);
  const title = word('title', data.year, data.month);
  $('title').textContent = title;
  document.title = word('document-title', title);
  drawAbsent(data);
  drawMonth(data, phone, mayChange);
  drawList(data, mayChange);
  $('today').disabled = !!today && today.year === data.year && today.month === data.month;
  $('prev').disabled = data.year === FIRST_YEAR && data.month === 1;
  $('next').disabled = data.year === LAST_YEAR && data.month === 12;
  const month = `${data.year}-${pad(data.month)}`;
  document.documentElement.dataset.shown = month;
  // Marked once the month is on the screen: what the page's speed is measured by.
  requestAnimationFrame(() => setTimeout(() => {
    performance.mark('kuralo-drawn');
    document.documentElement.dataset.drawn = month;
  }, 0));
}

export function clearMonth() {
  $('month').replaceChildren();
  $('list').replaceChildren();
  $('absent-list').replaceChildren();
}

// ---- who is logged in ----

export function showLogin() {
  if ($('editor').open) $('editor').close();
  for (const id of ['absent', 'calendar', 'month-list', 'add', 'who-name', 'logout', 'open-note', 'away'])
    $(id).hidden = true;
  clearStatus();
  $('login').hidden = false;
  $('login-name').focus();
  document.documentElement.dataset.session = 'login';
}

// Why the page is at the log-in form again (a session that ended); empty:
// it is simply not logged in.
export function showLoginReason(text) {
  $('login-reason').textContent = text;
  $('login-reason').hidden = !text;
}

export function showLoginError(text) {
  $('login-error').textContent = text;
  $('login-error').hidden = !text;
}

// The session's name, edit controls, people and shortcut words; a
// shortcut's click puts its word into the dialog's content.
export function showSession(session) {
  $('login').hidden = true;
  showLoginReason('');
  for (const id of ['absent', 'calendar', 'month-list']) $(id).hidden = false;
  $('open-note').hidden = session.accounts;
  $('who-name').hidden = !session.accounts;
  $('who-name').textContent = !session.accounts ? '' : session.member ? session.name : word('reader', session.name);
  $('logout').hidden = !session.accounts;
  $('add').hidden = !session.member;
  $('people').replaceChildren(...(session.people || []).map((name) => {
    const option = clone('option-template');
    option.value = name;
    return option;
  }));
  $('shortcuts').replaceChildren(...(session.shortcuts || []).map((text) => {
    const button = clone('shortcut-template');
    button.textContent = text;
    button.addEventListener('click', () => {
      $('edit-text').value = text;
      $('edit-text').focus();
    });
    return button;
  }));
  document.documentElement.dataset.session = session.member ? 'member' : 'reader';
}

// ---- the entry dialog ----

export function showEditError(text) {
  $('edit-error').textContent = text;
  $('edit-error').hidden = !text;
}

export function setSending(sending) {
  for (const id of ['edit-apply', 'edit-delete', 'delete-yes']) $(id).disabled = sending;
}

function openEditor(modify) {
  $('editor-title').textContent = word(modify ? 'modify-title' : 'add-title');
  $('edit-delete').hidden = !modify;
  $('to-field').hidden = modify;
  $('to-help').hidden = modify;
  $('from-label').textContent = word(modify ? 'date' : 'from');
  $('delete-ask').hidden = true;
  showEditError('');
  $('editor').showModal();
  (modify ? $('edit-text') : $('edit-person')).focus();
}

// The dialog for a new entry on a day (an ISO date).
export function openAdd(iso) {
  $('edit-person').value = '';
  $('edit-text').value = '';
  $('edit-from').value = iso;
  $('edit-to').value = '';
  openEditor(false);
}

// The dialog for a line of the month's list.
export function openModify(data, line) {
  $('edit-person').value = '';
  $('edit-text').value = entryText(line.text);
  $('edit-from').value = isoDate(data.year, data.month, line.day);
  $('edit-to').value = '';
  $('delete-what').textContent = word('delete-what', entryText(line.text));
  openEditor(true);
}

export function closeEditor() {
  $('editor').close();
}

export function askDelete(ask) {
  $('delete-ask').hidden = !ask;
  if (ask) $('delete-no').focus();
}
