// Builds the page from data without ever parsing it as markup: every text goes
// in as a text node or an attribute value.
const SVG_NS = 'http://www.w3.org/2000/svg';

function Apply(node, attrs) {
  for (const [name, value] of Object.entries(attrs || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'text') node.textContent = String(value);
    else if (name === 'class') node.setAttribute('class', value);
    else if (name === 'style') for (const [k, v] of Object.entries(value)) node.style.setProperty(k, v);
    else if (name.startsWith('on') && typeof value === 'function') node.addEventListener(name.slice(2), value);
    else if (name === 'value') node.value = value;
    else if (name === 'checked' || name === 'disabled' || name === 'selected') node[name] = Boolean(value);
    else node.setAttribute(name, value === true ? '' : String(value));
  }
}

function Append(node, children) {
  for (const child of children.flat(Infinity)) {
    if (child === undefined || child === null || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

export function h(tag, attrs, ...children) {
  const node = document.createElement(tag);
  Apply(node, attrs);
  return Append(node, children);
}

export function s(tag, attrs, ...children) {
  const node = document.createElementNS(SVG_NS, tag);
  Apply(node, attrs);
  return Append(node, children);
}

const INTEGER = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });
const DECIMAL = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

export function Int(value) {
  return value === null || value === undefined ? '–' : INTEGER.format(value);
}

export function Dec(value) {
  return value === null || value === undefined ? '–' : DECIMAL.format(value);
}

export function Pct(value) {
  return value === null || value === undefined || !Number.isFinite(value) ? '–' : `${(value * 100).toFixed(1)}%`;
}

export function Money(value) {
  return value === null || value === undefined ? '–' : new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 4 }).format(value);
}

// Shown in UTC, like every day of the console.
// Times come in seconds or milliseconds since 1970; below 1e11 (1973 in ms,
// the year 5138 in s) a value is taken as seconds.
export function Time(value) {
  if (value === null || value === undefined || value === '') return '–';
  const number = Number(value);
  const date = new Date(Math.abs(number) < 1e11 ? number * 1000 : number);
  return Number.isNaN(date.getTime()) ? String(value) : `${date.toISOString().slice(0, 19).replace('T', ' ')} UTC`;
}

export function Seconds(value) {
  if (value === null || value === undefined) return '–';
  if (value < 60) return `${Math.round(value)} s`;
  const minutes = Math.floor(value / 60);
  return `${minutes} min ${Math.round(value - minutes * 60)} s`;
}

// A spreadsheet would run a text starting with one of these as a formula.
const FORMULA_START = /^[=+\-@\t\r]/;

function CsvField(value) {
  if (value === null || value === undefined) return '';
  let text = typeof value === 'object' ? JSON.stringify(value) : String(value);
  if (typeof value === 'string' && FORMULA_START.test(text)) text = `'${text}`;
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function Csv(columns, rows) {
  const lines = [columns.map((c) => CsvField(c.label)).join(',')];
  for (const row of rows) lines.push(columns.map((c) => CsvField(c.csv ? c.csv(row) : Pick(row, c.key))).join(','));
  return `${lines.join('\r\n')}\r\n`;
}

export function Download(fileName, text, type = 'text/csv;charset=utf-8') {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = h('a', { href: url, download: fileName, hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function Pick(row, key) {
  return key.split('.').reduce((v, part) => (v === null || v === undefined ? v : v[part]), row);
}

// A table with a CSV download of exactly the rows it shows. Columns:
// {key, label, format?(value,row), csv?(row), num?, wrap?, cell?(row) -> Node, decorate?(td,row)}.
export function Table({ name, title, columns, rows, empty = 'Nothing in this range.', fileName, extra }) {
  const head = h('tr', null, columns.map((c) => h('th', { class: c.num ? 'num' : null, scope: 'col' }, c.label)));
  const body = h('tbody', null, rows.map((row) => h('tr', null, columns.map((c) => {
    const value = Pick(row, c.key);
    const content = c.cell ? c.cell(row) : c.format ? c.format(value, row) : value === null || value === undefined ? '–' : String(value);
    const cell = h('td', { class: [c.num ? 'num' : '', c.wrap ? 'wrap' : ''].join(' ').trim() || null, 'data-col': c.key }, content);
    if (c.decorate) c.decorate(cell, row);
    return cell;
  }))));
  const download = h('button', {
    type: 'button', class: 'ghost small', 'data-csv': name, title: 'Download this table as CSV',
    onclick: () => Download(`${fileName || name}.csv`, Csv(columns, rows)),
  }, 'CSV');
  return h('section', { class: 'card wide', 'data-table': name },
    h('header', { class: 'card-head' }, h('h3', null, title), h('div', { class: 'actions' }, extra, download)),
    rows.length ? h('div', { class: 'scroll' }, h('table', null, h('thead', null, head), body)) : h('p', { class: 'muted' }, empty));
}

export function Card(title, ...children) {
  return h('section', { class: 'card' }, h('header', { class: 'card-head' }, h('h3', null, title)), children);
}

export function Tile(label, value, metric, hint) {
  return h('div', { class: 'tile', 'data-metric': metric, title: hint || null }, h('span', { class: 'tile-value' }, value), h('span', { class: 'tile-label' }, label));
}

export function Facts(object) {
  const entries = Object.entries(object || {});
  if (!entries.length) return h('p', { class: 'muted' }, 'None.');
  return h('dl', { class: 'facts' }, entries.map(([k, v]) => [h('dt', null, k), h('dd', null, typeof v === 'object' && v !== null ? JSON.stringify(v) : String(v ?? '–'))]));
}

export function Notice(text, kind = 'error') {
  return h('p', { class: `notice ${kind}`, role: kind === 'error' ? 'alert' : 'status' }, text);
}
