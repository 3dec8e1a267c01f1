// vorn-host serve: draws the panels the component shows and follows the host's events live
// (server-sent events from /events); a person's clicks and typing become actions (POST /api).
'use strict';

const token = new URLSearchParams(location.search).get('token') || '';
const withToken = (path) => path + '?token=' + encodeURIComponent(token);
const $ = (id) => document.getElementById(id);

// What the page has seen of the channel; the browser tests read it.
const stats = { events: 0, lines: 0, gaps: 0, snapshots: 0, lastSeq: null };
window.vornStats = stats;

const panels = new Map(); // panel id -> { id, file, element, controls: Map(control id -> control) }
const maxLines = 4000;    // transcript lines kept on the page

// ---- Errors shown to the person ----
let errorTimer = null;
function showError(text) {
  const box = $('error');
  box.textContent = text;
  box.hidden = false;
  clearTimeout(errorTimer);
  errorTimer = setTimeout(() => { box.hidden = true; }, 8000);
}

// ---- Actions ----
async function act(action) {
  let answer;
  try {
    const response = await fetch(withToken('api'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(action),
    });
    answer = await response.json().catch(() => ({ ok: false, error: 'the host answered ' + response.status }));
  } catch (e) {
    answer = { ok: false, error: 'the host cannot be reached (' + e.message + ')' };
  }
  if (!answer.ok) showError(answer.error);
  return answer;
}

// ---- Controls, drawn by kind ----
function prop(c, name) { return c.props.has(name) ? c.props.get(name) : ''; }

function make(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// Typing into a field sends its text; while one is on its way, only the latest waits behind it.
function typing(panelId, c, input) {
  c.typed = input.value;
  if (c.sending) return;
  const send = async () => {
    c.sending = true;
    const value = c.typed;
    await act({ op: 'type', panel: panelId, control: c.id, value: value });
    c.sending = false;
    if (c.typed !== value) send();
  };
  send();
}

// How each kind word is drawn: the host's one list of kinds, filled in when the page is served.
const kindLooks = __VORN_KINDS__;

// Controls by look. A press sends "click"; typing sets the text and sends "changed=TEXT".
const looks = {
  button: {
    build(panelId, c, e) {
      const b = make('button', 'press');
      b.type = 'button';
      b.addEventListener('click', () => act({ op: 'event', panel: panelId, control: c.id, text: 'click' }));
      e.append(b);
      c.parts = { button: b };
    },
    update(c) { c.parts.button.textContent = prop(c, 'caption') || prop(c, 'text') || c.id; },
  },
  label: {
    build(panelId, c, e) {
      c.parts = { caption: make('span', 'caption'), text: make('span', 'text') };
      e.append(c.parts.caption, c.parts.text);
    },
    update(c) {
      c.parts.caption.textContent = prop(c, 'caption');
      c.parts.text.textContent = prop(c, 'text');
    },
  },
  toggle: {
    build(panelId, c, e) {
      const box = make('input', 'check');
      box.type = 'checkbox';
      // The component decides the state: the box shows its "value" and a click only asks.
      box.addEventListener('click', (ev) => {
        ev.preventDefault();
        act({ op: 'event', panel: panelId, control: c.id, text: 'click' });
      });
      c.parts = { box: box, caption: make('span', 'caption') };
      e.append(box, c.parts.caption);
    },
    update(c) {
      const v = prop(c, 'value');
      c.parts.box.checked = !['', '0', 'false', 'off', 'no'].includes(v);
      c.parts.caption.textContent = prop(c, 'caption') || c.id;
    },
  },
  field: {
    build(panelId, c, e) {
      const input = make('input', 'field');
      input.spellcheck = false;
      input.addEventListener('input', () => typing(panelId, c, input));
      c.parts = { caption: make('span', 'caption'), input: input };
      e.append(c.parts.caption, input);
    },
    update(c) {
      c.parts.caption.textContent = prop(c, 'caption');
      const value = prop(c, 'text');
      // The component's text wins, except over what the person is still typing.
      if (c.parts.input.value !== value && !(document.activeElement === c.parts.input && c.sending))
        c.parts.input.value = value;
    },
  },
  indicator: {
    build(panelId, c, e) {
      const words = make('div', 'words');
      c.parts = { lamp: make('span', 'lamp'), caption: make('div', 'caption'), state: make('div', 'state') };
      words.append(c.parts.caption, c.parts.state);
      e.append(c.parts.lamp, words);
      e.addEventListener('click', () => act({ op: 'event', panel: panelId, control: c.id, text: 'click' }));
    },
    update(c) {
      const alarm = prop(c, 'alarm');
      const known = ['', '0', '1', '2', '3', '4', '5', 'ack'];
      c.parts.lamp.dataset.alarm = known.includes(alarm) ? alarm : 'other';
      c.parts.caption.textContent = prop(c, 'caption') || c.id;
      c.parts.state.textContent = 'alarm ' + (alarm === '' ? '(none)' : alarm) + ' · value ' + prop(c, 'value');
    },
  },
  other: {
    build(panelId, c, e) {
      c.parts = { caption: make('span', 'caption') };
      e.append(c.parts.caption);
    },
    update(c) { c.parts.caption.textContent = (prop(c, 'kind') || 'no kind') + (prop(c, 'caption') ? ': ' + prop(c, 'caption') : ''); },
  },
};
// A child component's field: its text is typed into, as a text field's.
looks.child = {
  build: looks.field.build,
  update(c) {
    looks.field.update(c);
    c.parts.caption.textContent = prop(c, 'caption') || 'child component';
  },
};

function lookOf(c) {
  const k = prop(c, 'kind');
  return Object.prototype.hasOwnProperty.call(kindLooks, k) ? kindLooks[k] : 'other';
}

function buildControl(panelId, c) {
  const e = make('div', 'control');
  e.dataset.panel = panelId;
  e.dataset.control = c.id;
  c.look = lookOf(c);
  e.classList.add('kind-' + c.look);
  e.append(make('span', 'id', c.id));
  looks[c.look].build(panelId, c, e);
  c.list = make('div', 'properties');
  e.append(c.list);
  c.element = e;
  updateControl(c);
  return e;
}

function updateControl(c) {
  looks[c.look].update(c);
  c.list.replaceChildren(...[...c.props].map(([n, v]) => make('div', '', n + '=' + JSON.stringify(v))));
  c.element.title = [...c.props].map(([n, v]) => n + '=' + v).join('\n');
}

function drawPanel(p) {
  const old = panels.get(p.id);
  const card = make('section', 'card panel');
  card.dataset.panel = p.id;
  const head = make('div', 'panel-head');
  head.append(make('h2', '', 'Panel ' + p.id), make('span', 'panel-file', p.file));
  const toggle = make('label', 'props-toggle');
  const box = make('input');
  box.type = 'checkbox';
  box.addEventListener('change', () => card.classList.toggle('with-props', box.checked));
  toggle.append(box, ' properties');
  head.append(toggle);
  const grid = make('div', 'controls');
  const entry = { id: p.id, file: p.file, element: card, controls: new Map() };
  for (const pc of p.controls) {
    const c = { id: pc.id, props: new Map(pc.properties) };
    entry.controls.set(c.id, c);
    grid.append(buildControl(p.id, c));
  }
  card.append(head, grid);
  if (old) old.element.replaceWith(card);
  else $('panels').append(card);
  panels.set(p.id, entry);
  $('no-panel').hidden = panels.size > 0;
  fillEventForm();
}

function drawAll(list) {
  for (const p of panels.values()) p.element.remove();
  panels.clear();
  list.forEach(drawPanel);
  $('no-panel').hidden = panels.size > 0;
  fillEventForm();
}

function setProperty(ev) {
  const p = panels.get(ev.panel);
  const c = p && p.controls.get(ev.control);
  if (!c) return;
  c.props.set(ev.name, ev.value);
  if (ev.name === 'kind') {
    const fresh = buildControl(ev.panel, { id: c.id, props: c.props });
    c.element.replaceWith(fresh);
    p.controls.set(c.id, Object.assign(c, { element: fresh }));
    return;
  }
  updateControl(c);
  c.element.animate([{ backgroundColor: '#dbe8fb' }, { backgroundColor: '#fbfcfd' }], 500);
}

// ---- The "send to" form lists the panels and controls shown ----
function fillEventForm() {
  const panelSelect = $('event-panel');
  const chosen = panelSelect.value;
  panelSelect.replaceChildren(...[...panels.keys()].map((id) => new Option(id, id)));
  if (panels.has(chosen)) panelSelect.value = chosen;
  fillControls();
}

function fillControls() {
  const p = panels.get($('event-panel').value);
  const controlSelect = $('event-control');
  const chosen = controlSelect.value;
  controlSelect.replaceChildren(...(p ? [...p.controls.keys()] : []).map((id) => new Option(id, id)));
  if (p && p.controls.has(chosen)) controlSelect.value = chosen;
}

// ---- Transcript ----
// Lines are added as they come; trimming and scrolling, which make the browser lay the page out,
// wait for the next frame, once however many lines came.
let tidyPending = false;
function addLines(lines) {
  const pre = $('transcript');
  const fragment = document.createDocumentFragment();
  for (const line of lines) fragment.append(make('span', 'mark-' + line.mark, line.text));
  pre.append(fragment);
  stats.lines += lines.length;
  if (tidyPending) return;
  tidyPending = true;
  requestAnimationFrame(() => {
    tidyPending = false;
    for (let extra = pre.childElementCount - maxLines; extra > 0; extra--) pre.firstElementChild.remove();
    if ($('follow').checked) pre.scrollTop = pre.scrollHeight;
  });
}

// ---- Status: the component's, unless a call into it has not returned ----
let status = {};
let hang = { hung: false, detail: '' };
function showStatus() {
  const state = hang.hung ? 'hung' : status.component || 'unknown';
  $('library').textContent = status.library || '';
  $('state').dataset.state = state;
  $('state').textContent = state;
  const detail = hang.hung ? hang.detail : status.detail || '';
  $('detail').textContent = detail;
  $('detail').title = detail;
  $('delete').disabled = hang.hung || status.component !== 'live';
  $('create').disabled = hang.hung || status.component !== 'deleted';
}

// ---- The live channel ----
function onEvent(ev) {
  stats.events++;
  if (ev.kind === 'snapshot') stats.snapshots++;
  else if (stats.lastSeq !== null && ev.seq !== stats.lastSeq + 1) stats.gaps++;
  stats.lastSeq = ev.seq;
  switch (ev.kind) {
    case 'snapshot':
      $('transcript').replaceChildren();
      drawAll(ev.panels);
      addLines(ev.lines);
      status = ev.status;
      hang = ev.hang;
      showStatus();
      break;
    case 'lines': addLines(ev.lines); break;
    case 'panel': drawPanel(ev.panel); break;
    case 'panels': drawAll(ev.panels); break;
    case 'property': setProperty(ev); break;
    case 'status': status = ev.status; showStatus(); break;
    case 'hang': hang = ev.hang; showStatus(); break;
  }
}

function connect() {
  const source = new EventSource(withToken('events'));
  source.onmessage = (m) => onEvent(JSON.parse(m.data));
  source.onerror = () => {
    $('state').dataset.state = 'gone';
    $('state').textContent = source.readyState === EventSource.CLOSED ? 'host gone' : 'reconnecting';
    $('detail').textContent = 'the connection to vorn-host serve was lost';
  };
}

// ---- Wiring ----
function onSubmit(id, handler) {
  $(id).addEventListener('submit', (e) => { e.preventDefault(); handler(); });
}

document.addEventListener('DOMContentLoaded', () => {
  $('event-panel').addEventListener('change', fillControls);
  onSubmit('event-form', () => act({ op: 'event', panel: $('event-panel').value, control: $('event-control').value, text: $('event-text').value }));
  onSubmit('request-form', async () => {
    const answer = await act({ op: 'request', text: $('request-text').value });
    if (!answer.ok) return;
    const reply = $('reply');
    reply.classList.toggle('null', answer.reply === null);
    reply.textContent = answer.reply === null ? 'null (no reply)' : answer.reply;
  });
  onSubmit('numbered-form', () => {
    const n = Number($('numbered').value);
    if (!Number.isInteger(n)) { showError('a numbered event takes a whole number'); return; }
    act({ op: 'numbered', number: n });
  });
  onSubmit('step-form', () => act({ op: 'step', line: $('step-line').value }));
  $('delete').addEventListener('click', () => act({ op: 'delete' }));
  $('create').addEventListener('click', () => act({ op: 'create' }));
  $('reload').addEventListener('click', () => act({ op: 'reload' }));
  connect();
});
