// The one-line notice, the canvas glow on a new note, and the re-triggered bump.
let toastTimer = 0;

// A new notice replaces the one on show and gets its own 1800 ms, or the time given.
function toast(msg, ms = 1800) {
  const el = $('#toast');
  el.textContent = msg;
  el.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => el.classList.remove('show'), ms);
}

// The native side's word for the user (the standalone program without an audio
// device). It comes as the page starts, while the user is still finding the way
// around, so it stays longer than the page's own notices.
const NATIVE_NOTICE_MS = 8000;
if (B) B.addEventListener('notice', n => {
  if (n && typeof n.text === 'string' && n.text !== '') toast(n.text, NATIVE_NOTICE_MS);
});

function pulse() {
  const g = $('#glow');
  g.style.transition = 'none';
  g.style.opacity = '0.14';
  void g.offsetWidth;
  g.style.transition = 'opacity 1.1s ease-out';
  g.style.opacity = '0';
}

// Removing and re-adding the class after a forced layout restarts the animation.
function bump(el) {
  el.classList.remove('bump');
  void el.offsetWidth;
  el.classList.add('bump');
}
