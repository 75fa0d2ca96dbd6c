#!/usr/bin/env python3
"""Writes the seed corpus of the frame targets: for every message id, frames whose bodies a decoder can begin to read.

An input is a mode byte, then records of an id, a body length and the body (see fuzz/client_harness.h). The seeds
are mode 0xFC: framed, in blocks of 256 bytes, not cut.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
BROKER = 12


def record(frame_id, body):
    assert len(body) < 256
    return bytes([frame_id, len(body)]) + body


def write(target, name, records):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as file:
        file.write(bytes([0xFC]) + b"".join(records))


def clock():
    return struct.pack("<d", 45000.5)


def broker_state(state, version):
    return record(4, struct.pack("<BqBB", 0, BROKER, state, version))


# Krovan: every outer id with bodies of zeros and of ones, and every inner type of the broker channel and of each
# sub-protocol behind a broker that has said it is up.
for frame_id in range(0, 28):
    write("krovan_frames", f"id_{frame_id:02}", [record(frame_id, bytes(n)) for n in (0, 1, 8, 24)] +
          [record(frame_id, b"\x01" * 40), record(0, clock())])
for frame_id in (5, 6, 7, 11, 12, 13, 14, 15, 19, 20, 21):
    inner = [record(frame_id, struct.pack("<HB", BROKER, t) + bytes(20)) for t in range(0, 128)]
    write("krovan_frames", f"inner_{frame_id:02}", [broker_state(1, 9)] + inner)

# Info: every id.
for frame_id in range(0, 40):
    write("info_frames", f"id_{frame_id:02}", [record(frame_id, bytes(n)) for n in (0, 1, 8, 24)] +
          [record(frame_id, b"\x01" * 40), record(0, clock())])

# Zephel: every id; the harness gives each the length field that its id calls for.
for frame_id in range(0, 120):
    write("zephel_frames", f"id_{frame_id:03}", [record(frame_id, bytes(n)) for n in (0, 1, 8, 24)] +
          [record(frame_id, b"\x01" * 40), record(3, clock())])
