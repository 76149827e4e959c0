#!/usr/bin/python3
"""Mixes what a headless run played into a WAV file, to listen to a run.

    build/quindle --headless --scene Level1 --autoplay --seconds 12 \\
        --audio-record run.json
    tools/sounds/mix.py run.json run.wav       # then: sox run.wav -n stats
    tools/sounds/mix.py --part music run.json music.wav   # one part only

The record (written by --audio-record, format in docs/audio.md) lists every
sound with its start, offset, loop, stop and the volume changes the game
made; each clip is found by name under assets/sounds/ and decoded with SoX.
The mix follows the record exactly: a fade in the game is a fade here, the
master volume included. Authoring tool: needs sox and Python 3 only.
"""
import argparse
import array
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOUNDS = os.path.join(os.path.dirname(os.path.dirname(HERE)), "assets", "sounds")
RATE = 48000


def find_clips(root):
    clips = {}
    for folder, _, files in os.walk(root):
        for f in files:
            stem, ext = os.path.splitext(f)
            if ext in (".ogg", ".wav"):
                clips.setdefault(stem, os.path.join(folder, f))
    return clips


def decode(path):
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-c", "2", "-r", str(RATE), "-"], check=True,
                         capture_output=True).stdout
    samples = array.array("f")
    samples.frombytes(raw)
    return samples


def gain_steps(play, end):
    """The play's gain as (from, to, gain) spans in seconds."""
    changes = [(play["start"], play["volume"])] + [(t, v) for t, v in play["volumes"]]
    spans = []
    for i, (t, v) in enumerate(changes):
        until = changes[i + 1][0] if i + 1 < len(changes) else end
        if until > t:
            spans.append((t, until, v))
    return spans


def mix(record, clips, part=None):
    end = record["endTime"]
    frames = int(end * RATE) + 1
    out = array.array("f", bytes(8 * frames))
    cache = {}
    for play in record["plays"]:
        name = play["clip"]
        if part and name in clips and os.path.basename(os.path.dirname(clips[name])) != part:
            continue
        if name not in clips:
            print("mix.py: no file for the clip %s under %s; left out" % (name, SOUNDS), file=sys.stderr)
            continue
        if name not in cache:
            cache[name] = decode(clips[name])
        src = cache[name]
        length = len(src) // 2
        if length == 0:
            continue
        stop = play["stop"] if play["stop"] is not None else end
        base = int(round(play["offset"] * RATE)) - int(round(play["start"] * RATE))
        for t0, t1, gain in gain_steps(play, min(stop, end)):
            if gain <= 0:
                continue
            for i in range(int(t0 * RATE), min(frames, int(t1 * RATE))):
                j = base + i
                if j >= length:
                    if not play["loop"]:
                        break
                    j %= length
                out[2 * i] += gain * src[2 * j]
                out[2 * i + 1] += gain * src[2 * j + 1]
    return out


def main():
    parser = argparse.ArgumentParser(description="Mixes an --audio-record file into a WAV.")
    parser.add_argument("record")
    parser.add_argument("wav")
    parser.add_argument("--part", choices=["sfx", "music"], help="mix only the effects or only the music")
    args = parser.parse_args()
    with open(args.record) as f:
        record = json.load(f)
    samples = mix(record, find_clips(SOUNDS), args.part)
    raw = args.wav + ".f32"
    with open(raw, "wb") as f:
        samples.tofile(f)
    try:
        subprocess.run(["sox", "-V1", "-R", "-t", "f32", "-c", "2", "-r", str(RATE), raw, "-b", "16", args.wav],
                       check=True)
    finally:
        os.remove(raw)
    print("mix.py: %s, %.2f s" % (args.wav, record["endTime"]))


if __name__ == "__main__":
    main()
