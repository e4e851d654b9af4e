// Drags from other programs never reach this page: the window system hands them to
// the editor's window, which passes each step on as "externalDrop" (phase "enter",
// "leave", or "drop" with the dropped files' paths or the dropped text). The page
// answers as for a drop it receives itself: the same highlight, the first file as a
// "dropPath" after the same name test, and the same notices.
function externalDrop(ev) {
  const phase = ev && ev.phase;
  if (phase === 'enter') {
    wrap.classList.add('over');
    return;
  }
  wrap.classList.remove('over');
  if (phase !== 'drop') return;
  const files = Array.isArray(ev.files) ? ev.files : [];
  if (files.length) {
    const path = String(files[0]);
    if (AUDIO_RX.test(path)) loadDroppedPath(path);
    else toast('That is not an audio file');
    return;
  }
  dropText(ev.text);
}

if (B) B.addEventListener('externalDrop', externalDrop);
