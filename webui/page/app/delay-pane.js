// Stand-in until the delay pane is built.
function divInfo() {
  return { tile: -1, m: 0 };
}
