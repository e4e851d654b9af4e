if (B) B.addEventListener('state', applyState);
window.addEventListener('resize', fit);

fit();
syncControls();
send('ready');
