function glideHintText() {
  if (!on(P.glideOn)) return 'Turn on portamento to slide between notes.';
  if (on(P.mono)) return on(P.legato) ? 'Slides only when notes overlap. Good for 808 slides.'
                                      : 'Every new note slides from the last pitch.';
  return on(P.legato) ? 'A note slides only while its key is still held.'
                      : 'Each voice slides from its own last pitch, so chords move freely.';
}
