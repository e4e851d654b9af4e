// The one-line notice, the canvas glow on a new note, and the re-triggered bump.
let toastTimer = 0;

// A new notice replaces the one on show and gets its own 1800 ms.
function toast(msg) {
  const el = $('#toast');
  el.textContent = msg;
  el.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => el.classList.remove('show'), 1800);
}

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
