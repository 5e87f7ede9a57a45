#!/usr/bin/env bash
# The diagnosis on real recordings: the WAV files that a few Debian packages ship (downloaded with
# apt-get download and unpacked into the scratch folder, never installed), each changed by sox -D
# (no dither) in the ways a user changes a copy. Every change must be found with its parameter,
# and no finding that is not there may come. Prints a table of cases found / wrong / missed per
# change and alignment, and the wrong and missed cases to <scratch>/cases.txt.
#   bench/diagnosis-real-files.sh [build folder] [scratch folder] [packages...]
# Needs sox, apt-get and python3; not part of make test, since it downloads.
set -euo pipefail

build=${1:-build}
scratch=${2:-$(mktemp -d)}
shift $(($# > 2 ? 2 : $#)) || true
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(alsa-utils bzflag-data chromium-bsu-data lincity-ng-data)
cli=$(realpath "$build/cli/velmaris-cli")
mkdir -p "$scratch/debs" "$scratch/tree" "$scratch/work"
(
  cd "$scratch/debs"
  for p in "${packages[@]}"; do
    ls "$p"_*.deb > /dev/null 2>&1 || apt-get download "$p" > /dev/null
  done
  for d in *.deb; do dpkg-deb -x "$d" ../tree; done
)
find "$scratch/tree" -iname '*.wav' -type f | sort > "$scratch/masters.txt"
python3 - "$cli" "$scratch" <<'PY'
import collections, json, os, subprocess, sys

cli, scratch = sys.argv[1], sys.argv[2]
work = os.path.join(scratch, "work")

def sox(*args):
    subprocess.run(["sox", "-D", *args], check=True, stderr=subprocess.DEVNULL)

def info(path):
    out = subprocess.run(["soxi", path], capture_output=True, text=True).stdout
    fields = {k.strip(): v for k, v in (l.split(":", 1) for l in out.splitlines() if ":" in l)}
    return int(fields["Channels"].strip()), int(fields["Precision"].strip().split("-")[0])

# change name -> (sox effect args or a function, the findings expected: kind -> parameters)
def cases(channels, bits):
    full = 2 ** (bits - 1)
    every = list(range(1, channels + 1))
    yield "vol 0.5", ["vol", "0.5"], {"gain": {"gain_db": -6.02}}
    yield "gain -3", ["gain", "-3"], {"gain": {"gain_db": -3.0}}
    yield "dcshift 0.01", ["dcshift", "0.01"], {"dc_offset": {"value": round(0.01 * full)}}
    if channels == 2:
        yield "remix 2 1", ["remix", "2", "1"], {"channels_swapped": {"channels": [1, 2]}}
    yield "vol -1", ["vol", "-1"], {"polarity_inverted": {"channels": every}}
    yield "16-bit round trip", None, {}
    yield "trim 1000s", ["trim", "1000s"], {"offset": {"offset_frames": -1000, "missing_start_frames": 1000}}
    yield "cut end", ["trim", "0", "-1000s"], {"truncated": {"missing_frames": 1000}}
    yield "pad 1000s", ["pad", "1000s"], {"offset": {"offset_frames": 1000, "extra_start_frames": 1000}}

def float_cases():
    yield "float vol 0.5", ["vol", "0.5"], {"gain": {"gain_db": -6.02}}
    yield "float gain -3", ["gain", "-3"], {"gain": {"gain_db": -3.0}}

def judge(findings, expected):
    """found, wrong (a finding that is not there, or a wrong parameter) or missed."""
    got = {f["kind"]: f for f in findings}
    for kind, f in got.items():
        if kind not in expected:
            return "wrong"
        for key, value in expected[kind].items():
            have = f.get(key)
            if isinstance(value, float) and have is not None and abs(have - value) <= 0.011:
                continue
            if have != value:
                return "wrong"
    return "found" if set(got) == set(expected) else "missed"

table = collections.defaultdict(collections.Counter)
notes = []
masters = open(os.path.join(scratch, "masters.txt")).read().split()
for n, master in enumerate(masters):
    channels, bits = info(master)
    if bits != 16:
        continue
    m = os.path.join(work, "m.wav")
    sox(master, m)  # WAV as sox writes it: one layout for every master
    fm = os.path.join(work, "fm.wav")
    sox(m, "-e", "floating-point", "-b", "32", fm)
    todo = [(name, m, effect, expected) for name, effect, expected in cases(channels, bits)]
    todo += [(name, fm, effect, expected) for name, effect, expected in float_cases()]
    for name, source, effect, expected in todo:
        c = os.path.join(work, "c.wav")
        if effect is None:
            t = os.path.join(work, "t.wav")
            sox(source, "-b", "24", t)
            sox(t, "-b", "16", c)
        else:
            sox(source, c, *effect)
        for align in ("first-nonzero", "none"):
            run = subprocess.run([cli, "-q", "--json", "--align", align, source, c], capture_output=True, text=True)
            result = json.loads(run.stdout)
            if result.get("verdict") == "identical":
                outcome = "identical"
            else:
                outcome = judge(result.get("diagnosis") or [], expected)
            table[(name, align)][outcome] += 1
            if outcome in ("wrong", "missed"):
                notes.append(f"{outcome}\t{name}\t{align}\t{master}\t{json.dumps(result.get('diagnosis'))}")

with open(os.path.join(scratch, "cases.txt"), "w") as out:
    out.write("\n".join(notes) + "\n")
print(f"{'change':<18} {'align':<14} {'cases':>6} {'found':>6} {'wrong':>6} {'missed':>6} {'identical':>9}")
total = collections.Counter()
for (name, align), counts in table.items():
    cases_n = sum(counts.values())
    total.update(counts)
    print(f"{name:<18} {align:<14} {cases_n:>6} {counts['found']:>6} {counts['wrong']:>6} {counts['missed']:>6}"
          f" {counts['identical']:>9}")
print(f"{'all':<18} {'':<14} {sum(total.values()):>6} {total['found']:>6} {total['wrong']:>6} {total['missed']:>6}"
      f" {total['identical']:>9}")
PY
