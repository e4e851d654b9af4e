// Drops anywhere on the window load a sample: a dropped file travels as Base64, a
// dropped link or path as a path that the native side opens itself.
const AUDIO_RX = /\.(wav|aif|aiff|mp3|flac|ogg|m4a)$/i;
let dragDepth = 0;

// The bytes go to btoa through String.fromCharCode in pieces, since one call with a
// whole file's bytes as arguments would pass the script engine's argument limit.
function base64Of(bytes) {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 32768)
    bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  return btoa(bin);
}

function sendFileData(file) {
  if (!AUDIO_RX.test(file.name)) {
    toast('That is not an audio file');
    return;
  }
  const reader = new FileReader();
  reader.onload = () => {
    send('dropFile', { name: file.name, data: base64Of(new Uint8Array(reader.result)) });
    toast('Loading ' + file.name);
  };
  reader.readAsArrayBuffer(file);
}

// The first usable line of a uri-list or plain text, as a path of this system, or empty
// when it names no file of this machine by an absolute path: the native side opens only
// those, so a web address, a bare name, another host's file or a network share would
// only be announced as loading. A file address whose path begins with a drive letter
// gives the Windows form (C:\x\Kick A.wav); any other the POSIX path (/home/u/Kick A.wav),
// since the native side runs on both. Malformed percent escapes throw.
const FILE_SCHEME = 'file:';
const LOCAL_PATH_RX = /^(\/|[A-Za-z]:[\\/])/;

function pathFromUri(text) {
  const line = String(text || '').split('\n').map(l => l.replace(/\r$/, ''))
                                 .find(l => l !== '' && !l.startsWith('#'));
  if (line === undefined) return '';
  if (!line.startsWith(FILE_SCHEME)) {
    const path = line.trim();
    return LOCAL_PATH_RX.test(path) ? path : '';
  }
  // An empty host part and "localhost" both name this machine (RFC 8089): either is
  // dropped with the two slashes before it, then the one before the path goes. A drive
  // letter with its colon in the host's place is the old form of a local Windows path;
  // any other host is another machine.
  let rest = line.slice(FILE_SCHEME.length);
  const host = /^\/\/([^/]*)/.exec(rest);
  if (host && (host[1] === '' || host[1].toLowerCase() === 'localhost')) rest = rest.slice(2 + host[1].length);
  else if (host && !/^[A-Za-z]:$/.test(host[1])) return '';
  rest = decodeURIComponent(rest.replace(/^\/{1,3}/, ''));
  if (/^[A-Za-z]:/.test(rest)) return rest.replace(/\//g, '\\');
  return '/' + rest;
}

// The file name a path ends in: after the last "/" of a POSIX path, where a backslash
// is an ordinary character, else after the last "\" or "/".
function lastPathPart(path) {
  const cut = path.startsWith('/') ? path.lastIndexOf('/')
                                   : Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
  return path.slice(cut + 1);
}

window.addEventListener('dragenter', ev => {
  ev.preventDefault();
  dragDepth++;
  wrap.classList.add('over');
});
window.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) wrap.classList.remove('over');
});
window.addEventListener('dragover', ev => {
  ev.preventDefault();
  if (ev.dataTransfer) ev.dataTransfer.dropEffect = 'copy';
});
window.addEventListener('drop', ev => {
  ev.preventDefault();
  dragDepth = 0;
  wrap.classList.remove('over');
  const dt = ev.dataTransfer;
  if (dt && dt.files && dt.files.length) {
    sendFileData(dt.files[0]);
    return;
  }
  dropText(dt ? dt.getData('text/uri-list') || dt.getData('text/plain') : '');
});

// Dropped text loads only when it names an audio file of this machine; anything else
// gets the notice.
function dropText(text) {
  let path = '';
  try {
    path = pathFromUri(text);
  } catch {
    path = '';
  }
  if (path && AUDIO_RX.test(path)) loadDroppedPath(path);
  else toast('Could not read the dropped item');
}

// The native side loads the path itself; the page only announces it.
function loadDroppedPath(path) {
  send('dropPath', { path });
  toast('Loading ' + lastPathPart(path));
}
