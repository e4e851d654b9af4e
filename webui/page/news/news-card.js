const B = (window.__JUCE__ && window.__JUCE__.backend) || null;
const $ = sel => document.querySelector(sel);

const box = $('#news');
const card = $('#newsCard');
let item = null;

// Without the bridge no item can arrive and the dot stays hidden.
if (B) B.addEventListener('news', payload => {
  item = payload && typeof payload === 'object' && payload.id ? payload : null;
  box.hidden = item === null;
  card.hidden = true;
  if (!item) return;
  // Plain text only: nothing the news server sends is read as markup.
  $('#newsTag').textContent = item.tag || 'NEWS';
  $('#newsTitle').textContent = item.title || '';
  $('#newsBody').textContent = item.body || '';
  $('#newsLink').hidden = !item.url;
});
