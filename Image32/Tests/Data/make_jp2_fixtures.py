#!/usr/bin/python3
# Makes the JPEG 2000 fixtures with Debian's opj_compress (lossless) and the
# expected samples with opj_decompress: <name>.j2k/.jp2 and <name>.raw
# (grey bytes or R, G, B, top line first).
import os, subprocess, sys, tempfile

W, H = 37, 29

def grey(x, y):
    return (x * 7 + y * 3 + (x * y) % 11) & 0xFF

def rgb(x, y):
    return (x * 6 & 0xFF, y * 8 & 0xFF, (x ^ y) * 5 & 0xFF)

def pnm(path, kind):
    with open(path, 'wb') as f:
        if kind == 'grey':
            f.write(b'P5\n%d %d\n255\n' % (W, H))
            f.write(bytes(grey(x, y) for y in range(H) for x in range(W)))
        elif kind == 'grey16':
            f.write(b'P5\n%d %d\n65535\n' % (W, H))
            f.write(b''.join((grey(x, y) * 257).to_bytes(2, 'big') for y in range(H) for x in range(W)))
        else:
            f.write(b'P6\n%d %d\n255\n' % (W, H))
            f.write(bytes(v for y in range(H) for x in range(W) for v in rgb(x, y)))

def samples(path):
    data = open(path, 'rb').read()
    # Header: magic, width, height, maxval, one whitespace; comments from #
    # to the end of the line.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    return data[pos + 1:]

CASES = [
    # name, source, options
    ('grey_untiled', 'grey', 'j2k', []),
    ('grey_tiled', 'grey', 'jp2', ['-t', '16,16']),
    ('rgb_untiled', 'rgb', 'jp2', []),
    ('rgb_tiled', 'rgb', 'j2k', ['-t', '16,8']),
    ('grey16', 'grey16', 'jp2', []),
]

out = os.path.dirname(os.path.abspath(sys.argv[0]))
with tempfile.TemporaryDirectory() as tmp:
    for name, kind, ext, options in CASES:
        src = os.path.join(tmp, name + ('.ppm' if kind == 'rgb' else '.pgm'))
        pnm(src, kind)
        target = os.path.join(out, name + '.' + ext)
        subprocess.run(['opj_compress', '-i', src, '-o', target, '-n', '3'] + options, check=True, stdout=subprocess.DEVNULL)
        if kind == 'grey16':
            continue
        back = os.path.join(tmp, name + '_back' + ('.ppm' if kind == 'rgb' else '.pgm'))
        subprocess.run(['opj_decompress', '-i', target, '-o', back], check=True, stdout=subprocess.DEVNULL)
        open(os.path.join(out, name + '.raw'), 'wb').write(samples(back))
