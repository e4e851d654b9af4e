#!/usr/bin/env python3
"""Remakes the saved-state fuzzer's hostile seeds from the two real states beside them.

real-fresh.state is what a new instance saves; real-with-sample.state one saved with
moved settings and the sample /tmp/tonvale-fuzz-scratch/tone.wav loaded (the fuzz
targets create that folder: a real sample, a folder and a FIFO named like samples).
"""
import os
import re
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'state-corpus')
scratch = '/tmp/tonvale-fuzz-scratch/'


def text_of(name):
    data = open(os.path.join(here, name), 'rb').read()
    return data[8:-1]


def block(text):
    return struct.pack('<Ii', 0x21324356, len(text)) + text + b'\0'


def write(name, data):
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)


real = text_of('real-with-sample.state')
fresh = text_of('real-fresh.state')


def with_value(text, param, value):
    return re.sub(rb'(<PARAM id="' + param + rb'" )value="[^"]*"', rb'\1' + value, text)


def with_path(text, path):
    return re.sub(rb'samplePath="[^"]*"', b'samplePath="' + path + b'"', text)


seeds = {
    'truncated-half': block(real[: len(real) // 2]),
    'truncated-in-tag': block(real[:137]),
    'length-beyond-data': struct.pack('<Ii', 0x21324356, 1 << 20) + real,
    'wrong-root': block(real.replace(b'PARAMETERS', b'PARAMETERZ')),
    'duplicate-param': block(real.replace(b'</PARAMETERS>', b'<PARAM id="adsrOn" value="0.0"/></PARAMETERS>')),
    'missing-params': block(re.sub(rb'<PARAM id="(attack|volume|fxOrder)" value="[^"]*"/>', b'', real)),
    'duplicate-attribute': block(with_value(real, b'adsrOn', b'value="0" value="1"')),
    'other-tag-with-id': block(real.replace(b'</PARAMETERS>', b'<OTHER id="attack" value="1.9"/></PARAMETERS>')),
    'unknown-id': block(real.replace(b'</PARAMETERS>', b'<PARAM id="gain" value="4"/></PARAMETERS>')),
    'value-nan': block(with_value(real, b'volume', b'value="nan"')),
    'value-inf': block(with_value(real, b'fadeIn', b'value="-inf"')),
    'value-huge-exponent': block(with_value(real, b'attack', b'value="1e9999999999"')),
    'value-many-digits': block(with_value(real, b'satMode', b'value="' + b'9' * 400 + b'"')),
    'value-text': block(with_value(real, b'fxOrder', b'value="seven"')),
    'value-out-of-range': block(with_value(real, b'fxOrder', b'value="-40000000000"')),
    'utf8-lead-at-end': b'\x56\x43\x32\x21\x10\x00\x00\x00<PARAMETERS a="\xf8\x00',
    'utf8-broken-in-value': block(with_value(real, b'attack', b'value="0.5\xc3("')),
    'utf8-surrogate': block(with_path(real, b'/tmp/\xed\xa0\x80.wav')),
    'nested-20': block(real.replace(b'</PARAMETERS>', b'<a>' * 20 + b'</a>' * 20 + b'</PARAMETERS>')),
    'nested-5000': block(real.replace(b'</PARAMETERS>', b'<a>' * 5000 + b'</PARAMETERS>')),
    'comment': block(real.replace(b'</PARAMETERS>', b'<!-- x --></PARAMETERS>')),
    'path-missing': block(with_path(real, scratch.encode() + b'missing.wav')),
    'path-folder': block(with_path(real, scratch.encode() + b'folder.wav')),
    'path-fifo': block(with_path(real, scratch.encode() + b'fifo.wav')),
    'path-relative': block(with_path(real, b'tone.wav')),
    'path-twice': block(real.replace(b'samplePath=', b'samplePath="" samplePath=')),
    'fresh-with-path': block(with_path(fresh, scratch.encode() + b'tone.wav')),
}
for name, data in seeds.items():
    write(name + '.state', data)
