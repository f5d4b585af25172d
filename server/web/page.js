// The office's month in a browser: asks the server for one month at a time
// (/api/month) and draws it, logs in with the office's accounts, changes
// entries (/api/entries) and follows every change as it is made
// (/api/events). Every text from the schedule goes in as text, never as
// markup.
'use strict';

(() => {
  const WEEKDAYS = ['日', '月', '火', '水', '木', '金', '土'];
  // Entries a day cell of the grid shows before "他N件" opens the rest.
  const CELL_ENTRIES = 4;
  // The months the server shows.
  const FIRST_YEAR = 1873;
  const LAST_YEAR = 9999;
  // Where the page is one column of days (as page.css has it).
  const PHONE = '(max-width: 640px)';
  // Asks again now and then, so an open page moves on to a new day (changes
  // come as they are made).
  const REFRESH_MS = 5 * 60 * 1000;

  const $ = (id) => document.getElementById(id);
  const shown = { year: 0, month: 0 };
  let today = null;  // {year, month, day} of the server
  let asked = 0;     // answers to older questions are dropped
  let drawn = null;  // the month on the screen
  let session = null;  // who is logged in (/api/session), once known
  let events = null;   // the live updates
  let away = false;    // the live updates are lost: the page says so
  let reloadSoon = 0;  // a reading of the month after changes came
  let editing = null;  // the list line a modify changes; null: an add
  let sessionKnown = Promise.resolve();  // settled once /api/session answered
  const phoneQuery = window.matchMedia(PHONE);

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  const pad = (n) => String(n).padStart(2, '0');

  // "[山田年休]" reads better as 山田年休: the brackets are the entry
  // dialog's, not the person's words.
  function entryText(text) {
    return text.length >= 2 && text.startsWith('[') && text.endsWith(']') ? text.slice(1, -1) : text;
  }

  function kindClass(kind) {
    return { holiday: 'hol', sunday: 'sun', saturday: 'sat' }[kind] || '';
  }

  function parseDate(iso) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso || '');
    return m ? { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) } : null;
  }

  function weekdayOf(year, month, day) {
    return new Date(Date.UTC(year, month - 1, day)).getUTCDay();
  }

  function monthInHash() {
    const m = /^#(\d{4})-(\d{1,2})$/.exec(location.hash);
    if (!m) return null;
    const year = Number(m[1]);
    const month = Number(m[2]);
    return month >= 1 && month <= 12 ? { year, month } : null;
  }

  function showStatus(text) {
    $('status-text').textContent = text;
    $('status').hidden = false;
  }

  function clearStatus() {
    $('status').hidden = true;
    $('status-text').textContent = '';
  }

  function drawAbsent(data) {
    const list = $('absent-list');
    list.replaceChildren();
    const t = parseDate(data.today.date);
    $('absent-date').textContent = t ? `${t.month}月${t.day}日（${WEEKDAYS[weekdayOf(t.year, t.month, t.day)]}）` : '';
    for (const text of data.today.entries) {
      const item = element('li', 'chip', entryText(text));
      item.title = text;
      list.append(item);
    }
    $('absent-none').hidden = data.today.entries.length > 0;
  }

  function drawDay(data, day, phone) {
    const cell = element('li', `cell ${kindClass(day.kind)}`);
    cell.dataset.day = String(day.day);
    if (day.today) {
      cell.classList.add('is-today');
      cell.setAttribute('aria-current', 'date');
    }
    const head = element('div', 'cell-head');
    head.append(element('span', 'num', String(day.day)));
    head.append(element('span', 'wd', `（${WEEKDAYS[day.weekday]}）`));
    if (day.today) head.append(element('span', 'today-mark', '今日'));
    if (day.holidays.length) head.append(element('span', 'hol-name', day.holidays.join('・')));
    if (data.rokuyo && day.rokuyo) head.append(element('span', 'rokuyo', day.rokuyo));
    if (mayChange()) {
      const add = element('button', 'cell-add', '＋');
      add.type = 'button';
      add.setAttribute('aria-label', `${data.month}月${day.day}日に予定入力`);
      head.append(add);
    }
    cell.append(head);
    if (day.entries.length) {
      const entries = element('ul', 'entries');
      const add = (from, to, className) => {
        for (const text of day.entries.slice(from, to)) {
          const item = element('li', className, entryText(text));
          item.title = text;
          entries.append(item);
        }
      };
      // A phone lists a day's every entry; the grid the first few, the
      // rest made when they are asked for (a busy month stays quick).
      add(0, phone ? day.entries.length : CELL_ENTRIES, 'entry');
      cell.append(entries);
      if (!phone && day.entries.length > CELL_ENTRIES) {
        const rest = day.entries.length - CELL_ENTRIES;
        const more = element('button', 'more', `他${rest}件`);
        more.type = 'button';
        more.setAttribute('aria-expanded', 'false');
        more.addEventListener('click', () => {
          if (!cell.classList.contains('filled')) {
            add(CELL_ENTRIES, day.entries.length, 'entry extra');
            cell.classList.add('filled');
          }
          const open = cell.classList.toggle('open');
          more.setAttribute('aria-expanded', String(open));
          more.textContent = open ? '閉じる' : `他${rest}件`;
        });
        cell.append(more);
      }
    } else {
      cell.classList.add('empty');
    }
    return cell;
  }

  function drawMonth(data) {
    const month = $('month');
    const phone = phoneQuery.matches;
    const cells = [];
    const lead = data.days.length ? data.days[0].weekday : 0;
    for (let i = 0; i < lead; ++i) cells.push(element('li', 'cell blank'));
    for (const day of data.days) cells.push(drawDay(data, day, phone));
    const trail = (7 - (cells.length % 7)) % 7;
    for (let i = 0; i < trail; ++i) cells.push(element('li', 'cell blank'));
    month.replaceChildren(...cells);
  }

  function drawList(data) {
    const list = $('list');
    const lines = [];
    for (const [index, line] of data.list.entries()) {
      const item = element('li', 'line');
      if (line.day) {
        const weekday = weekdayOf(data.year, data.month, line.day);
        const kind = data.days[line.day - 1] ? kindClass(data.days[line.day - 1].kind) : '';
        const date = element('span', `line-date ${kind}`);
        date.append(element('span', 'line-day', `${data.month}月${line.day}日`));
        date.append(element('span', 'line-wd', `（${WEEKDAYS[weekday]}）`));
        item.append(date);
        item.append(element('span', 'line-text', entryText(line.text)));
      } else {
        item.append(element('span', 'line-text', line.line));
      }
      if (mayChange() && line.day) {
        // Its words come from the style sheet: the line's text stays the entry's.
        const change = element('button', 'line-edit');
        change.type = 'button';
        change.setAttribute('aria-label', `${entryText(line.text)} を修正・削除`);
        change.dataset.index = String(index);
        item.append(change);
      }
      item.title = line.line;
      lines.push(item);
    }
    list.replaceChildren(...lines);
    $('list-none').hidden = data.list.length > 0;
  }

  function draw(data) {
    drawn = data;
    shown.year = data.year;
    shown.month = data.month;
    today = parseDate(data.today.date);
    const title = `${data.year}年${data.month}月`;
    $('title').textContent = title;
    document.title = `${title} - くらろん！ 予定表`;
    drawAbsent(data);
    drawMonth(data);
    drawList(data);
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

  async function load(year, month) {
    const question = ++asked;
    document.body.setAttribute('aria-busy', 'true');
    const url = year ? `/api/month?y=${year}&m=${month}` : '/api/month';
    try {
      const answer = await fetch(url, { cache: 'no-store', credentials: 'same-origin',
                                         headers: { Accept: 'application/json' } });
      const data = await answer.json().catch(() => null);
      if (question !== asked) return;
      if (answer.status === 401) {
        showLogin();
        return;
      }
      if (!answer.ok || !data || !Array.isArray(data.days)) {
        showStatus(data && typeof data.error === 'string'
          ? data.error : `予定を読み込めませんでした（サーバーの応答 ${answer.status}）。`);
        return;
      }
      // Drawn once, with the edit controls the session allows.
      await sessionKnown;
      if (question !== asked || !$('login').hidden) return;
      clearStatus();
      draw(data);
    } catch (e) {
      if (question === asked) showStatus('サーバーにつながりません。ネットワークを確かめて、再読み込みを押してください。');
    } finally {
      if (question === asked) document.body.removeAttribute('aria-busy');
    }
  }

  function go(year, month) {
    const hash = `#${year}-${pad(month)}`;
    if (location.hash === hash) load(year, month);
    else location.hash = hash;  // the hashchange loads it; the browser's back button returns
  }

  function step(by) {
    if (!shown.year) return;
    const index = shown.year * 12 + (shown.month - 1) + by;
    go(Math.floor(index / 12), (index % 12) + 1);
  }

  function reload() {
    const wanted = monthInHash();
    if (wanted) load(wanted.year, wanted.month);
    else load();
  }

  const isoDate = (year, month, day) => `${String(year).padStart(4, '0')}-${pad(month)}-${pad(day)}`;

  function mayChange() {
    return !!session && session.member;
  }

  async function api(path, body) {
    const options = { method: body === undefined ? 'GET' : 'POST', cache: 'no-store', credentials: 'same-origin',
                      headers: { Accept: 'application/json' } };
    if (body !== undefined) {
      options.headers['Content-Type'] = 'application/json';
      options.body = JSON.stringify(body);
    }
    const answer = await fetch(path, options);
    const data = answer.status === 204 ? {} : await answer.json().catch(() => null);
    return { status: answer.status, ok: answer.ok, data: data || {} };
  }

  function errorOf(result) {
    return typeof result.data.error === 'string' ? result.data.error : `サーバーの応答 ${result.status}`;
  }

  // ---- who is logged in ----

  function showLogin() {
    session = null;
    closeEvents();
    if ($('editor').open) $('editor').close();
    for (const id of ['absent', 'calendar', 'month-list', 'add', 'who-name', 'logout', 'open-note', 'away'])
      $(id).hidden = true;
    clearStatus();
    $('login').hidden = false;
    $('login-name').focus();
    document.documentElement.dataset.session = 'login';
  }

  function showSession(data) {
    session = data;
    $('login').hidden = true;
    for (const id of ['absent', 'calendar', 'month-list']) $(id).hidden = false;
    $('open-note').hidden = data.accounts;
    $('who-name').hidden = !data.accounts;
    $('who-name').textContent = data.accounts ? `${data.name}${data.member ? '' : '（閲覧のみ）'}` : '';
    $('logout').hidden = !data.accounts;
    $('add').hidden = !data.member;
    const people = $('people');
    people.replaceChildren(...(data.people || []).map((name) => {
      const option = document.createElement('option');
      option.value = name;
      return option;
    }));
    const shortcuts = $('shortcuts');
    shortcuts.replaceChildren(...(data.shortcuts || []).map((word) => {
      const button = element('button', 'shortcut', word);
      button.type = 'button';
      button.addEventListener('click', () => {
        $('edit-text').value = word;
        $('edit-text').focus();
      });
      return button;
    }));
    document.documentElement.dataset.session = data.member ? 'member' : 'reader';
    openEvents();
    if (drawn) draw(drawn);  // with or without the edit controls
  }

  async function askSession() {
    try {
      const result = await api('/api/session');
      if (result.status === 401) showLogin();
      else if (result.ok) showSession(result.data);
      else showStatus(errorOf(result));
    } catch (e) {
      showStatus('サーバーにつながりません。ネットワークを確かめて、再読み込みを押してください。');
    }
  }

  function start() {
    sessionKnown = askSession();
    return sessionKnown;
  }

  $('login-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const error = $('login-error');
    error.hidden = true;
    $('login-submit').disabled = true;
    try {
      const result = await api('/api/login', { name: $('login-name').value, password: $('login-password').value });
      if (!result.ok) {
        error.textContent = errorOf(result);
        error.hidden = false;
        return;
      }
      $('login-password').value = '';
      await start();
      reload();
    } catch (e) {
      error.textContent = 'サーバーにつながりません。';
      error.hidden = false;
    } finally {
      $('login-submit').disabled = false;
    }
  });

  $('logout').addEventListener('click', async () => {
    try {
      await api('/api/logout', {});
    } catch (e) {
      // Logged out here all the same: the page forgets who it was.
    }
    drawn = null;
    $('month').replaceChildren();
    $('list').replaceChildren();
    showLogin();
  });

  // ---- live updates ----

  function setAway(value) {
    away = value;
    $('away').hidden = !value;
    document.documentElement.dataset.live = value ? 'away' : 'live';
  }

  function changed() {
    // A burst of changes is one reading of the month.
    clearTimeout(reloadSoon);
    reloadSoon = setTimeout(reload, 100);
  }

  function closeEvents() {
    if (events) events.close();
    events = null;
  }

  function openEvents() {
    closeEvents();
    const source = new EventSource('/api/events');
    events = source;
    source.addEventListener('hello', () => {
      // Back after a break: whatever happened meanwhile is read again.
      if (away) changed();
      setAway(false);
    });
    source.addEventListener('reset', changed);
    source.addEventListener('message', changed);
    source.addEventListener('error', () => {
      if (events !== source) return;
      setAway(true);
      // The browser tries again by itself while it can; a stream it gave up
      // (the session ended, the server answered otherwise) is asked anew.
      if (source.readyState === EventSource.CLOSED) {
        closeEvents();
        setTimeout(() => {
          if (!events && session) start();
        }, 3000);
      }
    });
  }

  // ---- the entry dialog ----

  function showEditError(text) {
    $('edit-error').textContent = text;
    $('edit-error').hidden = !text;
  }

  function openEditor(title, modify) {
    $('editor-title').textContent = title;
    $('edit-delete').hidden = !modify;
    $('to-field').hidden = modify;
    $('to-help').hidden = modify;
    $('from-label').textContent = modify ? '日付' : '開始日';
    $('delete-ask').hidden = true;
    showEditError('');
    $('editor').showModal();
    (modify ? $('edit-text') : $('edit-person')).focus();
  }

  function openAdd(iso) {
    editing = null;
    $('edit-person').value = '';
    $('edit-text').value = '';
    $('edit-from').value = iso;
    $('edit-to').value = '';
    openEditor('予定入力', false);
  }

  function openModify(data, line) {
    editing = line.line;
    $('edit-person').value = '';
    $('edit-text').value = entryText(line.text);
    $('edit-from').value = isoDate(data.year, data.month, line.day);
    $('edit-to').value = '';
    $('delete-what').textContent = `「${entryText(line.text)}」を削除しますか？`;
    openEditor('予定修正', true);
  }

  async function send(body) {
    showEditError('');
    for (const id of ['edit-apply', 'edit-delete', 'delete-yes']) $(id).disabled = true;
    try {
      const result = await api('/api/entries', body);
      if (result.status === 401) {
        showLogin();
        return;
      }
      if (!result.ok) {
        showEditError(errorOf(result));
        return;
      }
      $('editor').close();
      changed();
    } catch (e) {
      showEditError('サーバーにつながりません。変更は送られていません。');
    } finally {
      for (const id of ['edit-apply', 'edit-delete', 'delete-yes']) $(id).disabled = false;
    }
  }

  $('editor-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const person = $('edit-person').value;
    const text = $('edit-text').value;
    if (!text) {
      showEditError('内容が記述されてませんよ？');
      $('edit-text').focus();
      return;
    }
    if (editing) send({ action: 'modify', line: editing, person, text, date: $('edit-from').value });
    else send({ action: 'add', person, text, from: $('edit-from').value, to: $('edit-to').value });
  });
  // One listener each for the days' ＋ and the lines' buttons: a busy month draws quickly.
  $('month').addEventListener('click', (event) => {
    const add = event.target.closest('.cell-add');
    if (add && drawn) openAdd(isoDate(drawn.year, drawn.month, Number(add.closest('.cell').dataset.day)));
  });
  $('list').addEventListener('click', (event) => {
    const change = event.target.closest('.line-edit');
    const line = change && drawn ? drawn.list[Number(change.dataset.index)] : null;
    if (line) openModify(drawn, line);
  });
  $('edit-cancel').addEventListener('click', () => $('editor').close());
  $('edit-delete').addEventListener('click', () => {
    $('delete-ask').hidden = false;
    $('delete-no').focus();
  });
  $('delete-no').addEventListener('click', () => {
    $('delete-ask').hidden = true;
  });
  $('delete-yes').addEventListener('click', () => send({ action: 'delete', line: editing }));
  $('add').addEventListener('click', () => {
    const day = today && shown.year === today.year && shown.month === today.month ? today.day : 1;
    openAdd(isoDate(shown.year || today.year, shown.month || today.month, day));
  });

  $('prev').addEventListener('click', () => step(-1));
  $('next').addEventListener('click', () => step(1));
  $('today').addEventListener('click', () => {
    if (today) go(today.year, today.month);
    else load();
  });
  $('retry').addEventListener('click', reload);
  // A window that grows or shrinks past a phone's width gets its days again.
  phoneQuery.addEventListener('change', () => {
    if (drawn) drawMonth(drawn);
  });
  window.addEventListener('hashchange', reload);
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) reload();
  });
  setInterval(() => {
    if (!document.hidden && session) reload();
  }, REFRESH_MS);
  reload();
  start();
})();
