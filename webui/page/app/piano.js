// Stand-in until the keyboards are built: the octave text only.
function setOct(o) {
  S.oct = o;
  $('#octTxt').textContent = nameStr(60 + 12 * o);
}
function paintKeys() {
  $('#piano').dataset.black = BLACK.join(' ');
}
