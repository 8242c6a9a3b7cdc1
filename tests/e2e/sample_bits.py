# SPDX-License-Identifier: MIT
"""The sample table as the program computes it, and a double's bits, for the tests that
check what a copy or a readout holds to the last bit."""
import struct


def samples():
    """x and y of the 100 samples: x = i x 0.01 + 0.0, y = (-10 x x) x x, each rounded."""
    xs = [i * 0.01 + 0.0 for i in range(100)]
    return xs, [(-10.0 * x) * x for x in xs]


def bits(v):
    return struct.pack("<d", v)
