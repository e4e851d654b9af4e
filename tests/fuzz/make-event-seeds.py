#!/usr/bin/env python3
"""Writes the page-event fuzzer's seeds: one input per event with a plain payload, and
a few series. The layout is the fuzzer's own (see PageEventFuzzer.cpp): an event byte,
a shape byte (16 and above: an object), then for each of the event's keys a byte that
says how it is filled, followed by what that needs."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'event-corpus')
os.makedirs(here, exist_ok=True)

EVENTS = ['param', 'noteOn', 'noteOff', 'dropFile', 'dropPath', 'demo', 'resizeTo', 'resetAll', 'ready',
          'newsDismiss', 'newsOpen', 'openUrl', 'clear']


def ev(name, *payload):
    return bytes([EVENTS.index(name), 0x80]) + b''.join(payload)


def double(v):  # a value of type 4: a raw double
    return bytes([4]) + struct.pack('<d', v)


def text(i):  # a value of type 7: one of the fuzzer's number texts
    return bytes([7, i])


seeds = {
    'param-volume': ev('param', bytes([100, 19]), bytes([250]) + double(0.5)),
    'param-nan-text': ev('param', bytes([100, 0]), bytes([250]) + text(0)),
    'note-on-off': ev('noteOn', bytes([250]) + double(64), bytes([250]) + double(0.9))
                   + ev('noteOff', bytes([250]) + double(64)),
    'note-huge': ev('noteOn', bytes([250]) + double(1e300), bytes([0])),
    'drop-file': ev('dropFile', bytes([100]), bytes([100, 0])) + ev('noteOn', bytes([0]), bytes([0])),
    'drop-path': ev('dropPath', bytes([100, 0])) + ev('noteOn', bytes([0]), bytes([0])),
    'drop-fifo': ev('dropPath', bytes([100, 1])),
    'demo-and-play': ev('demo') + ev('noteOn', bytes([0]), bytes([0])),
    'resize': ev('resizeTo', bytes([250]) + double(1.25)),
    'resize-nan': ev('resizeTo', bytes([250]) + text(0)),
    'reset-ready-clear': ev('resetAll') + ev('ready') + ev('clear'),
    'news-and-links': ev('newsDismiss', bytes([250, 11, 3, 65, 66, 67])) + ev('newsOpen') + ev('openUrl'),
}
for name, data in seeds.items():
    with open(os.path.join(here, name + '.bin'), 'wb') as f:
        f.write(data)
