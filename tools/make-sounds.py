#!/usr/bin/env python3
"""Writes the voice join and leave chimes (16-bit mono WAV, 48 kHz)."""
import math
import struct
import sys
import wave

RATE = 48000


def chime(path, notes):
    frames = bytearray()
    for freq, dur in notes:
        n = int(RATE * dur)
        for i in range(n):
            t = i / RATE
            env = min(1.0, i / (0.005 * RATE)) * math.exp(-5.0 * t / dur)
            s = 0.32 * env * (math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t))
            frames += struct.pack('<h', int(max(-1.0, min(1.0, s)) * 32767))
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


if __name__ == '__main__':
    base = sys.argv[1] if len(sys.argv) > 1 else 'assets/sounds/voice'
    chime(f'{base}/join.wav', [(659.25, 0.09), (987.77, 0.16)])
    chime(f'{base}/out.wav', [(987.77, 0.09), (587.33, 0.16)])
