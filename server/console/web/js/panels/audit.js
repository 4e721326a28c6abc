// Every operator action, newest first, paged.
import { h, Time, Table } from '../dom.js';
import { Get } from '../api.js';

const PAGE = 100;

function AuditTable(page) {
  const more = page.nextBefore !== null && page.nextBefore !== undefined
    ? h('button', { type: 'button', class: 'ghost small', id: 'audit-older', onclick: async () => {
      const next = await Get('audit', { limit: PAGE, before: page.nextBefore });
      table.replaceWith(AuditTable({ entries: [...page.entries, ...(next.entries || [])], nextBefore: next.nextBefore }));
    } }, 'Older entries')
    : null;
  const table = Table({
    name: 'audit-entries', title: `Operator actions (${page.entries.length} shown)`, fileName: 'audit', rows: page.entries, extra: more, empty: 'Nothing has been done yet.',
    columns: [
      { key: 'at', label: 'When', format: Time, csv: (e) => e.at },
      { key: 'operator', label: 'Operator' },
      { key: 'action', label: 'Action', cell: (e) => h('span', { class: `tag ${e.action === 'login-failed' || e.outcome !== 'ok' ? 'bad' : ''}` }, e.action) },
      { key: 'game', label: 'Game' },
      { key: 'target', label: 'Target', wrap: true },
      { key: 'oldValue', label: 'Old value', wrap: true },
      { key: 'newValue', label: 'New value', wrap: true },
      { key: 'outcome', label: 'Outcome' },
      { key: 'address', label: 'Address' },
    ],
  });
  return table;
}

export async function Render(root) {
  const page = await Get('audit', { limit: PAGE });
  root.append(AuditTable({ entries: page.entries || [], nextBefore: page.nextBefore }));
}
