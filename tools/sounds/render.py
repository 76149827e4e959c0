#!/usr/bin/python3
"""Renders every sound effect and music piece of Quindle into assets/sounds/.

    tools/sounds/render.py                 # everything, into assets/sounds/
    tools/sounds/render.py --only Hint     # one clip (names as in the tables)
    tools/sounds/render.py --out DIR       # elsewhere (DIR/sfx, DIR/music)
    tools/sounds/render.py --check         # render to a temporary folder and
                                           # compare with the committed files
    tools/sounds/render.py --measure       # loudness and spectrum figures

Every clip is written here as notes: the effects as short phrases in
EFFECTS below, the music as pieces composed by compose_piece() from the
PIECES table. The notes become a MIDI file (python3-mido), FluidSynth plays
it with the General MIDI font of fluid-soundfont-gm, SoX trims, shapes and
levels the result, and oggenc encodes it. Nothing is random from run to
run: the composer draws from its own seeded generator, FluidSynth renders
as floats (no dither), SoX runs with a fixed seed and oggenc with a fixed
stream serial, so the same tools give the same files byte for byte.

Authoring tools only (Debian): fluidsynth fluid-soundfont-gm sox
vorbis-tools python3-mido. The game needs none of them.
"""
import argparse
import array
import filecmp
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import mido

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 48000  # the rate the game mixes at: nothing is resampled on the way
TICKS = 480

# General MIDI programs (0-based) used by the game's sounds.
CELESTA, GLOCKENSPIEL, VIBRAPHONE, MARIMBA = 8, 9, 11, 12
STRINGS, SLOW_STRINGS = 48, 49
WARM_PAD, CHOIR_PAD, HALO_PAD, BOWED_PAD = 89, 91, 94, 92
HARP = 46

# Loudness targets (dBFS). Effects are levelled on their loudest 100 ms
# (loudest_window below), music on its overall RMS (SoX's "RMS lev"); no clip
# peaks above PEAK_LIMIT.
EFFECT_LOUDEST = -17.0
QUIET_EFFECT_LOUDEST = -21.0  # UI clicks come often
# Quote letters come in bursts of several at once (up to three sound
# together in the game), so each one sits lower still: the burst stays below
# the loudest designed effect.
LETTER_LOUDEST = -24.0
MUSIC_RMS = -25.0
PEAK_LIMIT = -1.0

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def n(name):
    """MIDI number of a note name such as "D5", "F#4" or "Bb3" (C4 = 60)."""
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", name)
    if not m:
        raise ValueError("bad note name " + name)
    pitch = NOTE_NAMES[m.group(1)] + {"": 0, "#": 1, "b": -1}[m.group(2)]
    return 12 * (int(m.group(3)) + 1) + pitch


class Rng:
    """xorshift32: the composer's own generator, the same on every Python."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def below(self, k):
        return self.next() % k

    def chance(self, p):
        return self.next() / 4294967296.0 < p

    def pick(self, seq):
        return seq[self.below(len(seq))]


# ---------------------------------------------------------------- MIDI ----

class Part:
    """One instrument on one channel: notes as (beat, beats, pitch, velocity)."""

    def __init__(self, program, notes=(), volume=100, pan=64, reverb=60, chorus=0):
        self.program = program
        self.notes = list(notes)
        self.volume = volume
        self.pan = pan
        self.reverb = reverb
        self.chorus = chorus


def write_midi(parts, bpm, end_beat, path):
    mid = mido.MidiFile(ticks_per_beat=TICKS)
    tempo = mido.bpm2tempo(bpm)
    for channel, part in enumerate(parts):
        if channel >= 9:
            channel += 1  # skip the drum channel
        events = []  # (tick, order, message)
        for beat, beats, pitch, velocity in part.notes:
            on = int(round(beat * TICKS))
            off = max(on + 1, int(round((beat + beats) * TICKS)))
            events.append((on, 1, mido.Message("note_on", channel=channel, note=pitch, velocity=velocity)))
            events.append((off, 0, mido.Message("note_off", channel=channel, note=pitch, velocity=0)))
        # A last harmless event holds the file open until end_beat, so the
        # renderer keeps the tails.
        events.append((int(round(end_beat * TICKS)), 2,
                       mido.Message("control_change", channel=channel, control=91, value=part.reverb)))
        events.sort(key=lambda e: (e[0], e[1], e[2].note if hasattr(e[2], "note") else 0))
        track = mido.MidiTrack()
        if channel == 0:
            track.append(mido.MetaMessage("set_tempo", tempo=tempo, time=0))
        track.append(mido.Message("program_change", channel=channel, program=part.program, time=0))
        for control, value in ((7, part.volume), (10, part.pan), (91, part.reverb), (93, part.chorus)):
            track.append(mido.Message("control_change", channel=channel, control=control, value=value, time=0))
        now = 0
        for tick, _, message in events:
            track.append(message.copy(time=tick - now))
            now = tick
        mid.tracks.append(track)
    mid.save(path)


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def synthesize(parts, bpm, end_beat, wav, work):
    mid = os.path.join(work, "score.mid")
    write_midi(parts, bpm, end_beat, mid)
    run(["fluidsynth", "-q", "-n", "-i", "-r", str(RATE), "-g", "0.5", "-O", "float", "-T", "wav",
         "-o", "synth.reverb.room-size=0.7", "-o", "synth.reverb.width=0.9",
         "-F", wav, SOUND_FONT, mid])


def sox(*args):
    run(["sox", "-R", "-V1"] + [str(a) for a in args])


def loudest_window(path, seconds=0.1):
    """RMS in dBFS of the loudest `seconds` of a file, over both channels as
    SoX's "RMS lev" counts them (hop of 10 ms). SoX's own windowed figure
    misreads clips this short."""
    raw = subprocess.run(["sox", "-V1", path, "-t", "f32", "-c", "2", "-r", str(RATE), "-"], check=True,
                         capture_output=True).stdout
    samples = array.array("f")
    samples.frombytes(raw)
    frames = len(samples) // 2
    width = int(seconds * RATE)
    hop = RATE // 100
    sums = [0.0] * (frames + 1)
    total = 0.0
    for i in range(frames):
        left, right = samples[2 * i], samples[2 * i + 1]
        total += 0.5 * (left * left + right * right)
        sums[i + 1] = total
    best = 0.0
    for start in range(0, max(1, frames - width + 1), hop):
        end = min(frames, start + width)
        best = max(best, (sums[end] - sums[start]) / max(1, end - start))
    return 10 * math.log10(best) if best > 0 else -200.0


def stats(path, window=False):
    """SoX's figures of a file in dBFS: peak ("peak"), overall RMS ("rms");
    with `window`, also the loudest 100 ms ("loudest")."""
    out = subprocess.run(["sox", "-V1", path, "-n", "stats"], check=True, capture_output=True, text=True).stderr
    figures = {}
    for line in out.splitlines():
        parts = line.split()
        for key, label in (("peak", "Pk lev dB"), ("rms", "RMS lev dB")):
            if line.startswith(label):
                figures[key] = float(parts[len(label.split())])
    if window:
        figures["loudest"] = loudest_window(path)
    return figures


def level(src, dst, target, measure):
    """Gain so that `measure` ("rms" or "loudest") reaches `target`, kept
    below the peak limit."""
    f = stats(src, window=measure == "loudest")
    gain = target - f[measure]
    gain = min(gain, PEAK_LIMIT - f["peak"])
    sox(src, "-b", "16", dst, "gain", "%.2f" % gain)


def encode(wav, ogg, quality, serial):
    run(["oggenc", "-Q", "-q", str(quality), "-s", str(serial), "-o", ogg, wav])


# ------------------------------------------------------------- effects ----

def arp(pitches, start=0.0, step=0.25, beats=2.0, velocity=70, fall=0):
    """Notes one after another, each held `beats`, softer by `fall` each."""
    return [(start + i * step, beats, p, max(1, velocity - i * fall)) for i, p in enumerate(pitches)]


def chord(pitches, start=0.0, beats=2.0, velocity=60):
    return [(start, beats, p, velocity) for p in pitches]


def removal(low, high):
    """The removal family: a mallet pair rising a fifth or so, the same
    colour each time, a different place in the mode."""
    return dict(bpm=120, seconds=1.6, parts=[
        Part(MARIMBA, arp([n(low), n(high)], step=0.32, beats=1.2, velocity=78, fall=8), reverb=50),
        Part(CELESTA, arp([n(high)], start=0.32, beats=1.6, velocity=52), reverb=80, pan=70),
    ])


def chunk(pitch, program):
    """A letter tick: one short, high mallet note."""
    return dict(bpm=120, seconds=0.35, loudest=LETTER_LOUDEST, parts=[
        Part(program, [(0, 0.2, n(pitch), 70)], reverb=40)])


EFFECTS = {
    # A removal leaves more to find: four related pairs in D major pentatonic.
    "TargetRemoved1": removal("D5", "A5"),
    "TargetRemoved2": removal("E5", "B5"),
    "TargetRemoved3": removal("F#5", "D6"),
    "TargetRemoved4": removal("A5", "E6"),
    # The last one: the pair grows into a full arpeggio over a soft chord.
    "LastTargetRemoved": dict(bpm=120, seconds=3.0, parts=[
        Part(MARIMBA, arp([n("D5"), n("A5")], step=0.32, beats=1.2, velocity=78, fall=6)),
        Part(CELESTA, arp([n("D6"), n("F#6"), n("A6"), n("D7")], start=0.64, step=0.2, beats=3, velocity=58,
                          fall=4), reverb=90, pan=72),
        Part(VIBRAPHONE, chord([n("D4"), n("A4"), n("F#5")], start=0.64, beats=4, velocity=46), reverb=90),
    ]),
    # The level opens: a warm chord breathing in, one vibraphone note on top.
    "LevelStart": dict(bpm=60, seconds=3.2, parts=[
        Part(WARM_PAD, chord([n("D3"), n("A3"), n("E4")], beats=2.2, velocity=70), reverb=90),
        Part(VIBRAPHONE, [(0.4, 2.0, n("A5"), 56), (0.9, 2.0, n("E5"), 44)], reverb=90, pan=56),
    ]),
    # Completion: a rising celesta line over strings, then the glockenspiel.
    "LevelComplete": dict(bpm=96, seconds=4.8, parts=[
        Part(CELESTA, arp([n(p) for p in ("D5", "E5", "F#5", "A5", "B5", "D6")], step=0.25, beats=3,
                          velocity=60), reverb=85, pan=70),
        Part(STRINGS, chord([n("D4"), n("A4"), n("D5"), n("F#5")], start=0.0, beats=4.5, velocity=52),
             reverb=90, volume=90),
        Part(GLOCKENSPIEL, [(1.5, 2, n("A6"), 44), (2.0, 2, n("D7"), 40)], reverb=95, pan=80),
    ]),
    # Restart: the same colours, falling back.
    "LevelRestart": dict(bpm=100, seconds=2.0, parts=[
        Part(VIBRAPHONE, arp([n("A5"), n("E5"), n("D5")], step=0.4, beats=1.5, velocity=62, fall=6), reverb=80),
    ]),
    # Leaving the level: low and brief.
    "LevelExit": dict(bpm=100, seconds=1.8, parts=[
        Part(MARIMBA, arp([n("A4"), n("D4")], step=0.45, beats=1.2, velocity=70, fall=6), reverb=70),
        Part(WARM_PAD, chord([n("D3")], start=0.3, beats=1.2, velocity=50), reverb=80),
    ]),
    # A hint: two bright glints, the eye is drawn somewhere.
    "Hint": dict(bpm=120, seconds=1.6, parts=[
        Part(GLOCKENSPIEL, [(0, 1.0, n("E6"), 56), (0.3, 1.5, n("B6"), 50)], reverb=90, pan=76),
        Part(CELESTA, [(0.3, 1.5, n("E6"), 40)], reverb=90, pan=52),
    ]),
    # The quote appears: an airy choir swelling in.
    "QuoteAppear": dict(bpm=60, seconds=3.0, parts=[
        Part(CHOIR_PAD, chord([n("A3"), n("E4"), n("B4")], beats=2.0, velocity=64), reverb=100),
        Part(CELESTA, [(0.8, 2.0, n("E6"), 36)], reverb=100, pan=80),
    ]),
    # The letters line up: an open vibraphone chord.
    "QuoteSolve": dict(bpm=90, seconds=3.0, parts=[
        Part(VIBRAPHONE, arp([n("D4"), n("A4"), n("E5"), n("F#5")], step=0.08, beats=3, velocity=64), reverb=90),
        Part(CELESTA, [(0.3, 3, n("C#6"), 40)], reverb=90, pan=74),
    ]),
    # The view snaps into place: one round knock.
    "QuoteSnap": dict(bpm=120, seconds=0.7, parts=[
        Part(MARIMBA, [(0, 0.5, n("D5"), 86), (0, 0.5, n("D4"), 60)], reverb=40)]),
    # The room assembles: strings rising from below.
    "RoomAssemble": dict(bpm=60, seconds=3.5, parts=[
        Part(SLOW_STRINGS, arp([n("D3"), n("A3"), n("D4"), n("F#4")], step=0.35, beats=2.4, velocity=66),
             reverb=90),
        Part(HARP, arp([n("A4"), n("D5"), n("E5"), n("A5")], start=0.9, step=0.15, beats=2, velocity=48),
             reverb=90, pan=72),
    ]),
    # Letters flickering in and out.
    "QuoteChunk1": chunk("A6", CELESTA),
    "QuoteChunk2": chunk("E6", CELESTA),
    "QuoteChunk3": chunk("B6", MARIMBA),
    "QuoteChunk4": chunk("F#6", MARIMBA),
    # Buttons.
    "UIClick": dict(bpm=120, seconds=0.3, quiet=True, parts=[Part(MARIMBA, [(0, 0.15, n("A5"), 74)], reverb=30)]),
    "UIToggle": dict(bpm=120, seconds=0.5, quiet=True, parts=[
        Part(MARIMBA, [(0, 0.15, n("E5"), 70), (0.22, 0.2, n("B5"), 70)], reverb=30)]),
    "UIBack": dict(bpm=120, seconds=0.5, quiet=True, parts=[
        Part(MARIMBA, [(0, 0.15, n("B5"), 70), (0.22, 0.2, n("E5"), 66)], reverb=30)]),
    # The logo: the boot scene's own short piece. It rings through the logo
    # and the fade that follows (the menu opens 8 s in) and dies away over
    # the first second of the menu's music fading in, so the two make one
    # line.
    "BootLogo": dict(bpm=72, seconds=9.0, fade=4.0, parts=[
        Part(WARM_PAD, chord([n("D3"), n("A3"), n("F#4")], beats=8.0, velocity=60), reverb=100),
        Part(CELESTA, arp([n("A5"), n("D6"), n("E6")], start=0.5, step=0.45, beats=3, velocity=52) +
             arp([n("F#6"), n("E6"), n("D6")], start=3.4, step=0.6, beats=3, velocity=40, fall=4), reverb=100,
             pan=72),
    ]),
}


def render_effect(name, recipe, out_dir, work, serial):
    raw = os.path.join(work, name + ".raw.wav")
    shaped = os.path.join(work, name + ".shaped.wav")
    final = os.path.join(work, name + ".wav")
    bpm = recipe["bpm"]
    seconds = recipe["seconds"]
    synthesize(recipe["parts"], bpm, seconds * bpm / 60.0, raw, work)
    # Exactly `seconds` long, a short fade at the end so nothing is cut off
    # mid-wave, rumble below 50 Hz removed.
    fade = recipe.get("fade", min(0.6, seconds * 0.35))
    sox(raw, shaped, "highpass", 50, "trim", 0, seconds, "fade", "h", 0, seconds, fade)
    target = recipe.get("loudest", QUIET_EFFECT_LOUDEST if recipe.get("quiet") else EFFECT_LOUDEST)
    level(shaped, final, target, "loudest")
    encode(final, os.path.join(out_dir, name + ".ogg"), 3, serial)


# --------------------------------------------------------------- music ----

# Modes as semitone steps above the root.
MODES = {
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "aeolian": [0, 2, 3, 5, 7, 8, 10],
    "lydian": [0, 2, 4, 6, 7, 9, 11],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10],
    "ionian": [0, 2, 4, 5, 7, 9, 11],
}

# The key of the whole game is D major. The effects keep to its pentatonic
# notes (D E F# A B); every piece uses the seven notes of D major and takes
# its colour from where it centres: the menu and the tutorial on D itself,
# Level1 on B (aeolian), Level2 on G (lydian), Level3 on A (mixolydian), the
# outro on E (dorian). So any effect over any music is in tune with it.
KEY_NOTES = {2, 4, 6, 7, 9, 11, 1}  # pitch classes of D major

# Each piece: mode and root, tempo, a progression of scale degrees (one chord
# every two bars of 4 beats), how many times the progression runs (each run
# varies the melody), and the instruments of its layers.
PIECES = {
    "Menu": dict(seed=11, root="D3", mode="ionian", bpm=64, progression=[0, 3, 5, 4, 0, 1, 3, 4], runs=2,
                 pad=WARM_PAD, lead=VIBRAPHONE, arp=HARP, bass=SLOW_STRINGS),
    "Level1": dict(seed=23, root="B2", mode="aeolian", bpm=60, progression=[0, 5, 2, 6, 0, 3, 5, 4], runs=2,
                   pad=WARM_PAD, lead=CELESTA, arp=MARIMBA, bass=SLOW_STRINGS),
    "Level2": dict(seed=37, root="G2", mode="lydian", bpm=58, progression=[0, 1, 0, 4, 5, 1, 3, 4], runs=2,
                   pad=HALO_PAD, lead=VIBRAPHONE, arp=CELESTA, bass=SLOW_STRINGS),
    "Level3": dict(seed=41, root="A2", mode="mixolydian", bpm=62, progression=[0, 6, 3, 0, 5, 6, 4, 0], runs=2,
                   pad=BOWED_PAD, lead=HARP, arp=MARIMBA, bass=SLOW_STRINGS),
    "Tutorial": dict(seed=53, root="D3", mode="ionian", bpm=66, progression=[0, 4, 5, 3, 0, 1, 4, 4], runs=2,
                     pad=WARM_PAD, lead=CELESTA, arp=HARP, bass=SLOW_STRINGS),
    "Outro": dict(seed=67, root="E2", mode="dorian", bpm=56, progression=[0, 3, 6, 2, 5, 3, 4, 0], runs=2,
                  pad=CHOIR_PAD, lead=VIBRAPHONE, arp=CELESTA, bass=STRINGS),
}

BEATS_PER_CHORD = 8  # two bars of 4/4
LOOP_CROSSFADE = 0.5  # seconds
# The file begins this many beats before the downbeat. Every note starts on
# a half beat, so the seam falls between attacks, in the ringing of the notes
# before it, instead of on the first chord's attack.
LOOP_LEAD_IN = 0.25


def compose_piece(recipe):
    """One loop of a piece: the parts, and its length in beats."""
    rng = Rng(recipe["seed"])
    root = n(recipe["root"])
    steps = MODES[recipe["mode"]]

    def degree(d, octave=0):
        """Pitch of scale degree d (may exceed the octave) above the root."""
        o, i = divmod(d, 7)
        return root + 12 * (o + octave) + steps[i]

    pad, lead, arpeggio, bass = [], [], [], []
    motif = [rng.pick([0, 2, 4]) for _ in range(4)]  # chord-tone offsets of the motif
    beat = 0.0
    for run_index in range(recipe["runs"]):
        for i, d in enumerate(recipe["progression"]):
            triad = [d, d + 2, d + 4]
            # Pad: the chord in close position, the seventh on every other one.
            voicing = [degree(t, 1) for t in triad] + ([degree(d + 6, 1)] if i % 2 else [])
            pad.extend((beat, BEATS_PER_CHORD - 0.1, p, 52) for p in voicing)
            # Bass: the root, long, an octave down; a fifth on the second bar.
            bass.append((beat, 4.0, degree(d), 54))
            bass.append((beat + 4, 4.0, degree(d + (4 if rng.chance(0.5) else 0)), 48))
            # Arpeggio: a slow eighth-note ripple in the second run only, so
            # the piece grows and breathes back.
            if run_index == 1 or i % 4 == 3:
                pattern = [0, 2, 4, 7, 4, 2]
                for k in range(int(BEATS_PER_CHORD / 1.0)):
                    if rng.chance(0.78):
                        arpeggio.append((beat + k, 1.6, degree(d + pattern[k % len(pattern)], 2), 34 + rng.below(10)))
            # Lead: the motif on this chord's tones, varied by the run.
            times = [0, 1.5, 3, 4.5] if (i + run_index) % 2 == 0 else [0.5, 2, 4, 6]
            for k, t in enumerate(times):
                if run_index == 0 and i % 2 == 1 and k >= 2:
                    break  # the first run leaves room
                step = motif[k] + (rng.pick([0, 0, 1, -1, 2]) if run_index else 0)
                pitch = degree(d + step, 3)
                while pitch > root + 12 * 4 + 7:
                    pitch -= 12
                held = 2.5 if k == len(times) - 1 else 1.5
                lead.append((beat + t, held, pitch, 50 + rng.below(12)))
            beat += BEATS_PER_CHORD
        motif = [m + rng.pick([0, 1, -1]) for m in motif]
    parts = [
        Part(recipe["pad"], pad, volume=76, reverb=100, chorus=30),
        Part(recipe["bass"], bass, volume=80, reverb=80),
        Part(recipe["arp"], arpeggio, volume=76, pan=84, reverb=100),
        Part(recipe["lead"], lead, volume=recipe.get("lead_volume", 100), pan=48, reverb=100),
    ]
    return parts, beat


def render_music(name, recipe, out_dir, work, serial):
    parts, length = compose_piece(recipe)
    # The loop is played twice and the second pass kept, so that its start
    # already carries the tails of the end: the file loops without a click.
    doubled = []
    for p in parts:
        q = Part(p.program, p.notes + [(b + length, d, x, v) for b, d, x, v in p.notes], p.volume, p.pan,
                 p.reverb, p.chorus)
        doubled.append(q)
    bpm = recipe["bpm"]
    raw = os.path.join(work, name + ".raw.wav")
    filtered = os.path.join(work, name + ".f32")
    loop = os.path.join(work, name + ".loop.f32")
    cut = os.path.join(work, name + ".cut.wav")
    final = os.path.join(work, name + ".wav")
    synthesize(doubled, bpm, 2 * length + 8, raw, work)
    sox(raw, "-t", "f32", "-c", 2, filtered, "highpass", 40)
    samples = array.array("f")
    with open(filtered, "rb") as f:
        samples.frombytes(f.read())
    frames = int(round(length * 60.0 / bpm * RATE))
    seam = int(LOOP_CROSSFADE * RATE)
    start = frames - int(round(LOOP_LEAD_IN * 60.0 / bpm * RATE))
    # One loop out of the second pass, from just before its downbeat; its
    # last moments cross-fade into what came just before its first sample
    # (the same bars of the first pass), so the file's end leads straight
    # into its start, even where the synthesizer's chorus has drifted
    # between the passes.
    out = samples[2 * start:2 * (start + frames)]
    for k in range(seam):
        w = (k + 1) / seam
        for c in (0, 1):
            i = 2 * (frames - seam + k) + c
            out[i] = (1 - w) * out[i] + w * samples[2 * (start - seam + k) + c]
    with open(loop, "wb") as f:
        out.tofile(f)
    sox("-t", "f32", "-c", 2, "-r", RATE, loop, cut)
    level(cut, final, MUSIC_RMS, "rms")
    encode(final, os.path.join(out_dir, name + ".ogg"), 0, serial)


# ---------------------------------------------------------------- main ----

def check_tools():
    missing = [t for t in ("fluidsynth", "sox", "oggenc") if not shutil.which(t)]
    if not os.path.exists(SOUND_FONT):
        missing.append(SOUND_FONT + " (fluid-soundfont-gm)")
    if missing:
        sys.exit("render.py: missing " + ", ".join(missing) +
                 "; install: apt-get install fluidsynth fluid-soundfont-gm sox vorbis-tools python3-mido")


def render_all(out, only):
    sfx_dir = os.path.join(out, "sfx")
    music_dir = os.path.join(out, "music")
    os.makedirs(sfx_dir, exist_ok=True)
    os.makedirs(music_dir, exist_ok=True)
    names = sorted(EFFECTS) + sorted(PIECES)
    if only:
        unknown = [o for o in only if o not in EFFECTS and o not in PIECES]
        if unknown:
            sys.exit("render.py: no clip named " + ", ".join(unknown))
    with tempfile.TemporaryDirectory(prefix="quindle-sounds-") as work:
        for serial, name in enumerate(names, start=1):
            if only and name not in only:
                continue
            if name in EFFECTS:
                render_effect(name, EFFECTS[name], sfx_dir, work, serial)
                print("sfx/%s.ogg" % name)
            else:
                render_music(name, PIECES[name], music_dir, work, serial)
                print("music/%s.ogg" % name)


def band_rms(path, effect):
    """RMS in dBFS of the file passed through a SoX filter (a band of it)."""
    out = subprocess.run(["sox", "-V1", path, "-n"] + effect + ["stats"], check=True, capture_output=True,
                         text=True).stderr
    m = re.search(r"RMS lev dB\s+(-?[\d.]+|-inf)", out)
    return float(m.group(1)) if m and m.group(1) != "-inf" else -200.0


def measure(out):
    """Prints the figures of every rendered file: length, peak, RMS, the
    loudest 100 ms, and how far below the whole the bass (below 200 Hz) and
    the treble (above 4 kHz) lie, a rough picture of its spectrum."""
    print("%-22s %7s %8s %8s %9s %9s %9s" % ("clip", "seconds", "peak dB", "RMS dB", "loud100", "<200Hz", ">4kHz"))
    for sub in ("sfx", "music"):
        folder = os.path.join(out, sub)
        for f in sorted(os.listdir(folder)):
            path = os.path.join(folder, f)
            figures = stats(path, window=True)
            seconds = float(subprocess.run(["soxi", "-D", path], check=True, capture_output=True,
                                           text=True).stdout)
            low = band_rms(path, ["lowpass", "200"]) - figures["rms"]
            high = band_rms(path, ["highpass", "4000"]) - figures["rms"]
            print("%-22s %7.2f %8.2f %8.2f %9.2f %9.1f %9.1f" % (sub + "/" + f[:-4], seconds, figures["peak"],
                                                               figures["rms"], figures["loudest"], low, high))


def main():
    parser = argparse.ArgumentParser(description="Renders Quindle's sound effects and music.")
    parser.add_argument("--out", default=os.path.join(REPO, "assets", "sounds"))
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--check", action="store_true", help="render elsewhere and compare with --out")
    parser.add_argument("--measure", action="store_true", help="print the loudness figures of --out")
    args = parser.parse_args()
    check_tools()
    if args.measure:
        measure(args.out)
        return
    if not args.check:
        render_all(args.out, args.only)
        return
    with tempfile.TemporaryDirectory(prefix="quindle-sounds-check-") as fresh:
        render_all(fresh, args.only)
        differ = []
        for sub in ("sfx", "music"):
            for f in sorted(os.listdir(os.path.join(fresh, sub))):
                mine = os.path.join(args.out, sub, f)
                if not os.path.exists(mine) or not filecmp.cmp(mine, os.path.join(fresh, sub, f), shallow=False):
                    differ.append(sub + "/" + f)
        if differ:
            sys.exit("render.py: differ from a fresh render: " + ", ".join(differ))
        print("render.py: every file matches a fresh render")


if __name__ == "__main__":
    main()
