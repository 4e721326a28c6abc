// Operators and their roles: create one (its password is shown once), change a
// role, disable one.
import { h, Time, Table, Notice } from '../dom.js';
import { Get, Post } from '../api.js';

const ROLES = ['viewer', 'editor', 'admin'];

export async function Render(root, context) {
  const operators = (await Get('operators')).operators || [];
  const status = h('div', { 'aria-live': 'polite' });
  const act = async (path, body, done) => {
    try {
      const answer = await Post(path, body);
      await context.refresh();
      if (done) document.getElementById('panel').querySelector('.panel-body').prepend(done(answer));
    } catch (e) {
      status.replaceChildren(Notice(e.message));
    }
  };
  const name = h('input', { id: 'operator-name', placeholder: 'name', required: true, autocomplete: 'off' });
  const role = h('select', { id: 'operator-role' }, ROLES.map((r) => h('option', { value: r }, r)));
  root.append(status,
    h('form', { class: 'toolbar card', onsubmit: (e) => {
      e.preventDefault();
      act('operators', { name: name.value.trim(), role: role.value }, (answer) => h('div', { class: 'notice info', id: 'one-time-password' },
        `${answer.name} (${answer.role}) can log in once with the password `, h('code', null, answer.password), '. It is shown only now.'));
    } }, h('strong', null, 'New operator'), name, role, h('button', { type: 'submit' }, 'Create')),
    Table({
      name: 'operators', title: 'Operators', fileName: 'operators', rows: operators,
      columns: [
        { key: 'name', label: 'Name' },
        { key: 'role', label: 'Role', csv: (o) => o.role, cell: (o) => (o.name === context.operator.name || o.disabled ? o.role
          : h('select', { 'data-operator-role': o.name, 'aria-label': `Role of ${o.name}`, onchange: (e) => act('operators/role', { name: o.name, role: e.target.value }) },
            ROLES.map((r) => h('option', { value: r, selected: r === o.role }, r)))) },
        { key: 'createdAt', label: 'Created', format: Time, csv: (o) => o.createdAt },
        { key: 'disabled', label: 'State', format: (v) => (v ? 'disabled' : 'active') },
        { key: 'actions', label: '', csv: () => '', cell: (o) => (o.disabled || o.name === context.operator.name ? ''
          : h('button', { type: 'button', class: 'small danger ghost', 'data-operator-disable': o.name, onclick: () => {
            if (window.confirm(`Disable ${o.name}? They can no longer log in.`)) act('operators/disable', { name: o.name });
          } }, 'Disable')) },
      ],
    }));
}
