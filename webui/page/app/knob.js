// The rotary knob: an SVG dial of view box 64 x 64 sweeping from -135 to +135
// degrees (clockwise from twelve o'clock), with its label and value text below.
const SVG_NS = 'http://www.w3.org/2000/svg';

function svgEl(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs || {})) el.setAttribute(k, v);
  return el;
}

// The point at angle a (degrees) on the circle of radius r about the dial's centre,
// as coordinate texts with two decimals.
function dialXY(a, r) {
  const t = a * Math.PI / 180;
  return [(32 + r * Math.sin(t)).toFixed(2), (32 - r * Math.cos(t)).toFixed(2)];
}

function arcPath(a0, a1, r) {
  return 'M ' + dialXY(a0, r).join(' ') + ' A ' + r + ' ' + r + ' 0 ' + (a1 - a0 > 180 ? 1 : 0) + ' 1 '
       + dialXY(a1, r).join(' ');
}

class Knob {
  constructor(slot, o) {
    this.el = slot;
    this.min = o.min ?? 0;
    this.max = o.max ?? 1;
    this.curve = o.curve ?? 1;
    this.def = o.value;
    this.bipolar = !!o.bipolar;
    this.format = o.format;
    this.onChange = o.onChange;

    slot.classList.add('knob');
    slot.tabIndex = 0;
    slot.setAttribute('role', 'slider');
    slot.setAttribute('aria-label', o.label);

    this.dial = svgEl('svg', { class: 'kn-dial', viewBox: '0 0 64 64' });
    this.dial.append(svgEl('path', { class: 'kn-track', d: arcPath(-135, 135, 25) }));
    this.arc = svgEl('path', { class: 'kn-val' });
    this.ptr = svgEl('line', { class: 'kn-ptr' });
    this.dial.append(this.arc, svgEl('circle', { class: 'kn-cap', cx: 32, cy: 32, r: 17 }), this.ptr);

    const meta = document.createElement('div');
    meta.className = 'kn-meta';
    const label = document.createElement('div');
    label.className = 'kn-label';
    label.textContent = o.label;
    this.valueText = document.createElement('div');
    this.valueText.className = 'kn-value';
    meta.append(label, this.valueText);
    slot.append(this.dial, meta);

    this.listen();
    this.setValue(o.value, false);
  }

  toNorm(v) {
    const t = (v - this.min) / (this.max - this.min);
    return Number.isNaN(t) ? 0 : Math.pow(clamp(t, 0, 1), 1 / this.curve);
  }

  fromNorm(n) {
    return this.min + (this.max - this.min) * Math.pow(n, this.curve);
  }

  get dragging() {
    return this.el.classList.contains('drag');
  }

  setNorm(n, emit = true) {
    this.n = clamp(n, 0, 1);
    const v = this.fromNorm(this.n);
    const changed = v !== this.value;
    this.value = v;
    this.draw();
    if (emit && changed) this.onChange(v);
  }

  // The value is kept exactly, so one outside the range shows as it is while the
  // dial stops at its end.
  setValue(v, emit = true) {
    this.n = this.toNorm(v);
    this.value = v;
    this.draw();
    if (emit) this.onChange(v);
  }

  draw() {
    const a = -135 + 270 * this.n;
    let d = '';
    if (this.bipolar) {
      const a0 = Math.min(0, a);
      const a1 = Math.max(0, a);
      if (a1 - a0 > 0.5) d = arcPath(a0, a1, 25);
    } else if (this.n > 0.002) {
      d = arcPath(-135, a, 25);
    }
    this.arc.setAttribute('d', d);
    const [x1, y1] = dialXY(a, 6);
    const [x2, y2] = dialXY(a, 14);
    this.ptr.setAttribute('x1', x1);
    this.ptr.setAttribute('y1', y1);
    this.ptr.setAttribute('x2', x2);
    this.ptr.setAttribute('y2', y2);
    this.valueText.textContent = this.format(this.value);
  }

  listen() {
    const el = this.el;
    const dial = this.dial;
    let lastY = 0;

    // Window pixels, whatever the canvas's scale: a plain drag covers the range in
    // 200 px, a Shift drag in 800 px.
    dial.addEventListener('pointerdown', e => {
      el.focus();
      dial.setPointerCapture(e.pointerId);
      el.classList.add('drag');
      lastY = e.clientY;
      e.preventDefault();
    });
    dial.addEventListener('pointermove', e => {
      if (!this.dragging) return;
      const dy = lastY - e.clientY;
      lastY = e.clientY;
      if (dy !== 0) this.setNorm(this.n + dy / (e.shiftKey ? 800 : 200));
    });
    const end = () => el.classList.remove('drag');
    dial.addEventListener('pointerup', end);
    dial.addEventListener('pointercancel', end);
    dial.addEventListener('lostpointercapture', end);

    el.addEventListener('wheel', e => {
      e.preventDefault();
      if (e.deltaY !== 0) this.setNorm(this.n - Math.sign(e.deltaY) * (e.shiftKey ? 0.005 : 0.025));
    }, { passive: false });

    el.addEventListener('keydown', e => {
      const step = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 }[e.key];
      if (!step) return;
      e.preventDefault();
      e.stopPropagation();
      this.setNorm(this.n + step * (e.shiftKey ? 0.01 : 0.04));
    });

    dial.addEventListener('dblclick', () => this.setValue(this.def));
  }
}
