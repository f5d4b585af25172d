// Requests to the page's API on the page's own server: the month
// (/api/month), who is logged in (/api/session, /api/login, /api/logout)
// and changes (/api/entries). Each answers {status, ok, data, error}:
// `error` is the server's own message when it sent one; `offline` says the
// server could not be reached at all (status 0).

async function call(path, body) {
  const options = { method: body === undefined ? 'GET' : 'POST', cache: 'no-store', credentials: 'same-origin',
                    headers: { Accept: 'application/json' } };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  let answer;
  try {
    answer = await fetch(path, options);
  } catch (e) {
    return { status: 0, ok: false, offline: true, data: {}, error: null };
  }
  const data = (answer.status === 204 ? {} : await answer.json().catch(() => null)) || {};
  return { status: answer.status, ok: answer.ok, offline: false, data,
           error: typeof data.error === 'string' ? data.error : null };
}

// Asks for months. An answer's newest() says whether no month was asked
// after it: an older answer is dropped, so a slow one never covers a later
// month.
export function monthAsker() {
  let asked = 0;
  return async (year, month) => {
    const question = ++asked;
    const result = await call(year ? `/api/month?y=${year}&m=${month}` : '/api/month');
    return { ...result, newest: () => question === asked };
  };
}

export const session = () => call('/api/session');

export const logIn = (name, password) => call('/api/login', { name, password });

export const logOut = () => call('/api/logout', {});

// {action: 'add' | 'modify' | 'delete', ...} as the dialog filled it.
export const changeEntries = (body) => call('/api/entries', body);
