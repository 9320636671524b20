"""The two-level table that stores every mapping over a 16-bit key.

With blocks of 2**shift keys, the first level holds one 16-bit block number
per block; the second level holds the stored blocks (B of them, 2**shift
values each) followed by one value per distinct uniform block. Key k reads
b = first[k >> shift]; b < B gives second[b * 2**shift + k % 2**shift],
otherwise second[B * 2**shift + (b - B)]. Equal stored blocks are kept once.
"""

from array import array

import emit


class TwoLevelTable:
    def __init__(self, shift, stored_blocks, first, second):
        self.shift = shift
        self.stored_blocks = stored_blocks
        self.first = first
        self.second = second

    def size_in_bytes(self):
        return 2 * (len(self.first) + len(self.second))

    def lookup(self, key):
        b = self.first[key >> self.shift]
        size = 1 << self.shift
        if b < self.stored_blocks:
            return self.second[b * size + (key & (size - 1))]
        return self.second[self.stored_blocks * size + b - self.stored_blocks]

    def expand(self):
        """Every key's value, block by block."""
        size = 1 << self.shift
        base = self.stored_blocks * size
        out = []
        for b in self.first:
            if b < self.stored_blocks:
                out.extend(self.second[b * size:(b + 1) * size])
            else:
                out.extend([self.second[base + b - self.stored_blocks]] * size)
        return out

    def arrays(self, name):
        """The two arrays, for another source to name in its table objects."""
        return emit.array("uint16_t", name + "_First", self.first, width=4, extern=True) + \
            emit.array("uint16_t", name + "_Second", self.second, width=4, extern=True)

    def declarations(self, name):
        return "extern const uint16_t %s_First[%d];\nextern const uint16_t %s_Second[%d];\n" % (
            name, len(self.first), name, len(self.second))

    def initializer(self, name):
        return "{%s_First, %s_Second, %d, %d}" % (name, name, self.stored_blocks, self.shift)

    def definition(self, name):
        """The two arrays and the table object that names them."""
        return "%s%sconst CTwoLevelTable %s = {%s_First, %s_Second, %d, %d};\n" % (
            emit.array("uint16_t", name + "_First", self.first, width=4, static=True),
            emit.array("uint16_t", name + "_Second", self.second, width=4, static=True),
            name, name, name, self.stored_blocks, self.shift)


def _blocks(values, size):
    """The values padded with 0 to whole blocks, and the blocks as bytes."""
    padded = array("H", values)
    if len(padded) % size:
        padded.extend([0] * (size - len(padded) % size))
    raw = padded.tobytes()
    return padded, [raw[start:start + 2 * size] for start in range(0, len(raw), 2 * size)]


def _uniform(block, size):
    return block == block[:2] * size


def build(values, shift):
    """The table of values (indexed by key) with blocks of 2**shift keys;
    keys past the end of values read 0."""
    size = 1 << shift
    padded, blocks = _blocks(values, size)
    stored = {}
    uniform = {}
    first_parts = []
    for number, block in enumerate(blocks):
        if _uniform(block, size):
            value = padded[number * size]
            first_parts.append(("u", uniform.setdefault(value, len(uniform))))
        else:
            first_parts.append(("s", stored.setdefault(block, len(stored))))
    count = len(stored)
    first = [index if kind == "s" else count + index for kind, index in first_parts]
    if count + len(uniform) > 0xFFFF:
        raise ValueError("too many blocks for 16-bit block numbers")
    second = array("H")
    for block in sorted(stored, key=stored.get):
        second.frombytes(block)
    for value in sorted(uniform, key=uniform.get):
        second.append(value)
    table = TwoLevelTable(shift, count, first, list(second))
    if table.expand() != list(padded):
        raise AssertionError("two-level table does not give back its values")
    return table


def size_for(values, shift):
    """The bytes build(values, shift) would take, without building it."""
    size = 1 << shift
    _, blocks = _blocks(values, size)
    distinct = set(blocks)
    uniform = sum(1 for block in distinct if _uniform(block, size))
    stored = len(distinct) - uniform
    return 2 * (len(blocks) + stored * size + uniform)


def smallest(values, shifts=range(3, 10)):
    """The table over the block sizes 8 to 512 that takes the fewest bytes."""
    return build(values, min(shifts, key=lambda s: (size_for(values, s), s)))
