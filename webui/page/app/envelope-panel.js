// Stand-in until the envelope panel is built.
function drawEnv() {}
function updateDot() {}
