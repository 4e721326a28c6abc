// The game's remote configuration: key → text. Editors add, change and remove
// values; a client sees a change at its next fetch.
import { h, Table, Notice } from '../dom.js';
import { Get, Put, Delete } from '../api.js';

export async function Render(root, context) {
  const values = ((await Get('config', { game: context.game })).values || []).slice().sort((a, b) => a.key.localeCompare(b.key));
  const editable = context.can('editor');
  const status = h('div', { class: 'status', 'aria-live': 'polite' });
  const report = (error, done) => status.replaceChildren(error ? Notice(error.message) : Notice(done, 'info'));
  const save = async (key, value) => {
    try {
      await Put('config', { game: context.game, key, value });
      await context.refresh();
    } catch (e) {
      report(e);
    }
  };
  const columns = [
    { key: 'key', label: 'Key', cell: (row) => h('code', null, row.key) },
    editable
      ? {
        key: 'value', label: 'Value', csv: (row) => row.value, cell: (row) => {
          const input = h('input', { class: 'grow', value: row.value, 'data-config-value': row.key, 'aria-label': `Value of ${row.key}` });
          return h('form', { class: 'inline', onsubmit: (e) => { e.preventDefault(); save(row.key, input.value); } },
            input,
            h('button', { type: 'submit', class: 'small', 'data-config-save': row.key }, 'Save'),
            h('button', { type: 'button', class: 'small danger ghost', 'data-config-remove': row.key, onclick: async () => {
              try {
                await Delete('config', { game: context.game, key: row.key });
                await context.refresh();
              } catch (e) {
                report(e);
              }
            } }, 'Remove'));
        },
      }
      : { key: 'value', label: 'Value', cell: (row) => h('code', { class: 'body' }, row.value), csv: (row) => row.value },
  ];
  root.append(status);
  if (editable) {
    const key = h('input', { id: 'config-new-key', placeholder: 'key', required: true, autocomplete: 'off' });
    const value = h('input', { id: 'config-new-value', placeholder: 'value', class: 'grow', autocomplete: 'off' });
    root.append(h('form', { class: 'toolbar card', onsubmit: (e) => { e.preventDefault(); save(key.value.trim(), value.value); } },
      h('strong', null, 'Add a value'), key, value, h('button', { type: 'submit', id: 'config-add' }, 'Add')));
  } else {
    root.append(h('p', { class: 'muted' }, 'Your role reads the configuration; an editor changes it.'));
  }
  root.append(Table({ name: 'config-values', title: 'Values', fileName: `config-${context.packageId}`, rows: values, empty: 'No value is set.', columns }));
}
