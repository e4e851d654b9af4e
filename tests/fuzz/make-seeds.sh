#!/bin/sh
# Remakes the fuzzer's seed corpus: one small valid file of every format the
# processor reads. Needs python3 and Debian's flac, vorbis-tools, lame and opus-tools
# (only to remake the seeds).
set -eu
cd "$(dirname "$0")"
mkdir -p corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 1,024 frames at 8 kHz: a decaying 440 Hz tone after a few silent frames.
python3 -W ignore - "$tmp" <<'PY'
import aifc, math, struct, sys, wave
rate = 8000
def value(k, ch):
    t = k - 40
    return 0.0 if t < 0 else math.sin(2 * math.pi * 440 * t / rate) * math.exp(-t / 400.0) * (0.8 if ch == 0 else 0.4)
def pcm(channels, endian):
    return b''.join(struct.pack(endian + 'h', int(round(value(k, ch) * 32767)))
                    for k in range(1024) for ch in range(channels))
for channels in (1, 2):
    with wave.open(f'{sys.argv[1]}/tone-{channels}ch.wav', 'wb') as w:
        w.setnchannels(channels); w.setsampwidth(2); w.setframerate(rate); w.writeframes(pcm(channels, '<'))
with aifc.open(f'{sys.argv[1]}/tone-1ch.aiff', 'wb') as a:
    a.setnchannels(1); a.setsampwidth(2); a.setframerate(rate); a.writeframes(pcm(1, '>'))
# 32-bit float WAV (format 3), mono.
data = b''.join(struct.pack('<f', value(k, 0)) for k in range(256))
fmt = struct.pack('<HHIIHH', 3, 1, rate, rate * 4, 4, 32)
with open(f'{sys.argv[1]}/tone-float.wav', 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(data)) + b'WAVE'
            + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data)
PY

cp "$tmp/tone-1ch.wav" corpus/tone-1ch.wav
cp "$tmp/tone-2ch.wav" corpus/tone-2ch.wav
cp "$tmp/tone-float.wav" corpus/tone-float.wav
cp "$tmp/tone-1ch.aiff" corpus/tone-1ch.aiff
# The AIFF tone with an INST chunk after its sound data that claims 2,418,736,164 bytes
# and holds 20: JUCE's AIFF reader allocates a chunk's declared length before reading it.
python3 - corpus/tone-1ch.aiff corpus/aiff-inst-chunk-claims-2gb.aiff <<'PY'
import struct, sys
tone = open(sys.argv[1], 'rb').read()
body = tone[12:] + b'INST' + struct.pack('>I', 2418736164) + bytes([60, 0, 0, 127, 1, 127]) + bytes(14)
open(sys.argv[2], 'wb').write(b'FORM' + struct.pack('>I', 4 + len(body)) + b'AIFF' + body)
PY
flac --silent --force --best --no-padding -o corpus/tone-1ch.flac "$tmp/tone-1ch.wav"
oggenc --quiet --serial 1 -q 0 -o corpus/tone-2ch.ogg "$tmp/tone-2ch.wav"
lame --quiet --noreplaygain -m m -b 8 "$tmp/tone-1ch.wav" corpus/tone-1ch.mp3
opusenc --quiet --serial 1 --bitrate 12 "$tmp/tone-2ch.wav" corpus/tone-2ch.opus

# Inputs that are no audio and must be refused (an executable, a shared library, a PNG,
# a PDF and random bytes): JUCE's MP3 reader used to decode such bytes as noise.
python3 - corpus <<'PY'
import random, struct, sys, zlib
out = sys.argv[1]
rng = random.Random(14)
with open(f'{out}/random-bytes.bin', 'wb') as f:
    f.write(bytes(rng.randrange(256) for _ in range(6000)))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
rows = b''.join(b'\0' + bytes(rng.randrange(256) for _ in range(48 * 3)) for _ in range(32))
with open(f'{out}/noise.png', 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 48, 32, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
stream = zlib.compress(bytes(rng.randrange(256) for _ in range(3000)))
with open(f'{out}/two-pages.pdf', 'wb') as f:
    f.write(b'%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n'
            b'2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> endobj\n'
            b'3 0 obj << /Type /Page /Parent 2 0 R /Contents 5 0 R >> endobj\n'
            b'4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n'
            + b'5 0 obj << /Length %d /Filter /FlateDecode >> stream\n' % len(stream) + stream
            + b'\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n')
PY
printf 'int main (void) { return 0; }\n' > "$tmp/program.c"
printf 'int tone (int x) { return x * 3; }\n' > "$tmp/library.c"
cc -Os -s -o corpus/program.elf "$tmp/program.c"
cc -Os -s -shared -fPIC -o corpus/library.so "$tmp/library.c"
