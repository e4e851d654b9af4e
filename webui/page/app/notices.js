function pulse() {
  const g = $('#glow');
  g.style.transition = 'none';
  g.style.opacity = '0.14';
  void g.offsetWidth;
  g.style.transition = 'opacity 1.1s ease-out';
  g.style.opacity = '0';
}
