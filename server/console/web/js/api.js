// The console's JSON API on the same origin. Every change carries the session's
// CSRF token; a 401 anywhere means the session is gone and the log-in form shows.
const BASE = '/admin/api/';

let csrf = '';
let onSignedOut = () => {};

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

export function SetCsrf(token) {
  csrf = token || '';
}

export function OnSignedOut(handler) {
  onSignedOut = handler;
}

export function Url(path, params) {
  const query = new URLSearchParams();
  for (const [k, v] of Object.entries(params || {})) if (v !== undefined && v !== null && v !== '') query.set(k, String(v));
  const text = query.toString();
  return `${BASE}${path}${text ? `?${text}` : ''}`;
}

async function Call(method, path, { params, body } = {}) {
  const headers = { Accept: 'application/json' };
  if (method !== 'GET') headers['X-CSRF-Token'] = csrf;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  let response;
  try {
    response = await fetch(Url(path, params), { method, headers, body: body === undefined ? undefined : JSON.stringify(body), credentials: 'same-origin' });
  } catch (e) {
    throw new ApiError(0, `The server cannot be reached (${e.message}).`);
  }
  let data = null;
  const text = await response.text();
  if (text) {
    try {
      data = JSON.parse(text);
    } catch {
      throw new ApiError(response.status, `The server sent an answer that is not JSON (status ${response.status}).`);
    }
  }
  if (!response.ok) {
    const message = (data && typeof data.error === 'string' && data.error) || `Status ${response.status}`;
    if (response.status === 401 && path !== 'login' && path !== 'session') onSignedOut();
    if (response.status === 429) {
      const wait = response.headers.get('Retry-After');
      throw new ApiError(429, wait ? `${message} (try again in ${wait} s)` : message);
    }
    throw new ApiError(response.status, message);
  }
  return data;
}

export const Get = (path, params) => Call('GET', path, { params });
export const Post = (path, body) => Call('POST', path, { body });
export const Put = (path, body) => Call('PUT', path, { body });
export const Delete = (path, params) => Call('DELETE', path, { params });
