#!/usr/bin/env python3
"""Counts a `speech_eval families` dump (SPEECH_EVAL_DUMP) again, with extra rules on top.

A rule is a factor on the confidence of every window, as `SpeechClassifier::plausibility` is,
so its effect on the leave-one-family-out tables can be read off a dump in a minute instead of a
run of the tool:

    replay_dump.py <dump> [--rule INPUT:FROM:TO ...]

INPUT is the position of a network input in `Features::inputs`; the factor is 1 at FROM and 0 at
TO, a straight line between (FROM < TO rules out high values, FROM > TO low ones). Several rules
multiply. Without rules the figures are the tool's own for the dump's fit (a run of several fits
writes one dump a fit: <file>, <file>.2, ...); the families listed are every family over 2 %,
singing and percussion ones too.
"""
import argparse
import collections
import sys

FIT_ONLY = " (played faster or slower, fitted on only)"


class Window:
    __slots__ = ("row", "voice", "background", "speech", "by_voice", "by_background", "inputs")

    def __init__(self, fields):
        self.row, self.voice, self.background = fields[0], fields[2], fields[3]
        self.speech = fields[4] == "1"
        self.by_voice, self.by_background = float(fields[5]), float(fields[6])
        self.inputs = [float(v) for v in fields[10:]]


def load(path):
    with open(path) as f:
        return [Window(line.rstrip("\n").split("\t")) for line in f if not line.split("\t", 1)[0].endswith(FIT_ONLY)]


def column(w):
    if not w.speech:
        return "alone" if not w.voice else "pauses"
    if not w.background:
        return "clean"
    noise = w.background.startswith("noise/")
    if "6 dB below" in w.row:
        return "noise -6" if noise else "music -6"
    if "equal level" in w.row:
        return "noise =0" if noise else "music =0"
    return None  # the tune part's music 3 dB below


def ramp(value, start, end):
    return min(1.0, max(0.0, (end - value) / (end - start)))


def summary(windows, rules):
    counts = collections.defaultdict(lambda: collections.defaultdict(lambda: [0, 0]))
    pooled = collections.defaultdict(lambda: [0, 0])
    for w in windows:
        col = column(w)
        if col is None:
            continue
        factor = 1.0
        for index, start, end in rules:
            factor *= ramp(w.inputs[index], start, end)
        if w.voice:
            c = counts[w.voice][col]
            c[0] += w.by_voice * factor >= 0.5
            c[1] += 1
        if w.background:
            called = w.by_background * factor >= 0.5
            c = counts[w.background][col]
            c[0] += called
            c[1] += 1
            if col == "alone":
                p = pooled[w.background.split("/")[0]]
                p[0] += called
                p[1] += 1

    def share(c):
        return 100.0 * c[0] / c[1]

    worst = {}
    for col in ("clean", "music -6", "noise -6", "music =0", "noise =0"):
        worst[col] = min((share(c[col]), family[6:]) for family, c in counts.items()
                         if family.startswith("voice/") and c[col][1])
    families = sorted(((share(c["alone"]), family) for family, c in counts.items()
                       if not family.startswith("voice/") and c["alone"][1]), reverse=True)
    together = [sum(pooled[k][i] for k in ("music", "noise", "tones", "clapping")) for i in (0, 1)]
    return worst, families, share(together), share(pooled["singing"]), share(pooled["percussion"])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dump")
    parser.add_argument("--rule", action="append", default=[], metavar="INPUT:FROM:TO")
    args = parser.parse_args()
    rules = []
    for text in args.rule:
        try:
            index, start, end = text.split(":")
            rules.append((int(index), float(start), float(end)))
        except ValueError:
            sys.exit(f"a rule is INPUT:FROM:TO, not {text!r}")
        if rules[-1][1] == rules[-1][2]:
            sys.exit(f"a rule's FROM and TO must differ: {text!r}")
    windows = load(args.dump)
    if not windows:
        sys.exit(f"{args.dump} holds no windows")
    if any(index < 0 or index >= len(windows[0].inputs) for index, _, _ in rules):
        sys.exit(f"the windows have {len(windows[0].inputs)} inputs")
    worst, families, together, singing, percussion = summary(windows, rules)
    over = [(s, f) for s, f in families if s > 2]
    print("worst voice " + ", ".join(f"{col} {s:.1f} ({voice})" for col, (s, voice) in worst.items()) +
          f"; {len(over)} families over 2 % (" + ", ".join(f"{f} {s:.1f}" for s, f in over) +
          f"); together {together:.1f} %, singing {singing:.1f} %, percussion {percussion:.1f} %")


if __name__ == "__main__":
    main()
