#!/usr/bin/python3
"""What a converter of the system makes of a code page, for the code-page
tests: every byte and every lead byte with every trail byte decoded, bytes
that are no character replaced by U+FFFD (one byte at a time, as Python's
decoders do), and the bytes of every character it encodes.

    CodecReference.py python CODEC [LEADS]
    CodecReference.py iconv ENCODING [LEADS]

LEADS: the lead bytes, as "81-9F,E0-FC". Writes lines
    d BYTES UNITS    (hexadecimal; the units comma-separated)
    e UNIT BYTES
"""

import ctypes
import ctypes.util
import sys


def lead_bytes(text):
    leads = []
    for part in filter(None, text.split(",")):
        first, _, last = part.partition("-")
        leads.extend(range(int(first, 16), int(last or first, 16) + 1))
    return leads


class Iconv:
    """glibc's converter in both directions, one call per sequence."""

    def __init__(self, encoding):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"))
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_char_p),
                                                        ctypes.POINTER(ctypes.c_size_t)] * 2
        self.decoder = self.libc.iconv_open(b"UTF-16LE", encoding.encode())
        self.encoder = self.libc.iconv_open(encoding.encode(), b"UTF-16LE")
        if ctypes.c_void_p(-1).value in (self.decoder, self.encoder):
            sys.exit("iconv has no converter for " + encoding)

    def convert(self, handle, data):
        source = ctypes.create_string_buffer(data, len(data))
        out = ctypes.create_string_buffer(16)
        inbuf = ctypes.c_char_p(ctypes.addressof(source))
        outbuf = ctypes.c_char_p(ctypes.addressof(out))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(16)
        self.libc.iconv(handle, None, None, None, None)
        result = self.libc.iconv(handle, ctypes.byref(inbuf), ctypes.byref(inleft), ctypes.byref(outbuf),
                                 ctypes.byref(outleft))
        if result == ctypes.c_size_t(-1).value or inleft.value:
            return None
        return out.raw[:16 - outleft.value]

    def decode_whole(self, data):
        out = self.convert(self.decoder, data)
        return None if out is None else out.decode("utf-16-le")

    def decode(self, data):
        whole = self.decode_whole(data)
        if whole is not None:
            return whole
        return "".join(self.decode_whole(data[i:i + 1]) or "\ufffd" for i in range(len(data)))

    def encode(self, character):
        return self.convert(self.encoder, character.encode("utf-16-le"))


class Python:
    def __init__(self, codec):
        self.codec = codec

    def decode(self, data):
        return data.decode(self.codec, "replace")

    def encode(self, character):
        try:
            return character.encode(self.codec)
        except UnicodeEncodeError:
            return None


def main():
    kind, name = sys.argv[1], sys.argv[2]
    leads = lead_bytes(sys.argv[3] if len(sys.argv) > 3 else "")
    converter = Python(name) if kind == "python" else Iconv(name)
    out = []
    sequences = [bytes([b]) for b in range(256)] + [bytes([lead, trail]) for lead in leads for trail in range(1, 256)]
    for data in sequences:
        units = converter.decode(data).encode("utf-16-be")
        out.append("d %s %s\n" % (data.hex(), ",".join(units[i:i + 2].hex() for i in range(0, len(units), 2))))
    for u in range(0x10000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        data = converter.encode(chr(u))
        if data:
            out.append("e %04x %s\n" % (u, data.hex()))
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
