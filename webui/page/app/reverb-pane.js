// Stand-in until the reverb pane is built.
function drawRev() {}
