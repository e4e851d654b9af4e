const B = (window.__JUCE__ && window.__JUCE__.backend) || null;
const $ = sel => document.querySelector(sel);

function send(id, payload) {
  if (B) B.emitEvent(id, payload === undefined ? {} : payload);
}

const box = $('#news');
const card = $('#newsCard');
let item = null;

function openCard(open) {
  card.hidden = !open;
}

// Without the bridge no item can arrive and the dot stays hidden.
if (B) B.addEventListener('news', payload => {
  item = payload && typeof payload === 'object' && payload.id ? payload : null;
  box.hidden = item === null;
  openCard(false);
  if (!item) return;
  // Plain text only: nothing the news server sends is read as markup.
  $('#newsTag').textContent = item.tag || 'NEWS';
  $('#newsTitle').textContent = item.title || '';
  $('#newsBody').textContent = item.body || '';
  $('#newsLink').hidden = !item.url;
});

$('#newsDot').addEventListener('click', () => openCard(card.hidden));
box.addEventListener('pointerenter', () => openCard(true));
box.addEventListener('pointerleave', () => openCard(false));

// The native side opens the current item's address; the page never sees it opened.
$('#newsLink').addEventListener('click', () => send('newsOpen'));

// Gone at once: the native side records the dismissal and has no item afterwards.
$('#newsX').addEventListener('click', () => {
  if (item) send('newsDismiss', { id: item.id });
  item = null;
  box.hidden = true;
});
