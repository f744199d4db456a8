#!/usr/bin/python3
"""Questions the real-window tests ask of the game's own files.

The game, started with --trace and --record, writes one JSON object per
present (line N is present N, then {"exit": STATUS} when it ends by itself)
and every input event it took in, stamped "P:N" with the present before it.
This reads both with a real parser, while the game is still writing them:
only whole lines, ended by a line feed, count. The tests type keys, hold
them and take pictures; they ask here when the game has taken a key in, when
a present has come, and what the game showed at a present.

    trace_query.py [--trace FILE] [--rec FILE] [--marks FILE] [--until SECONDS] [--quiet] QUESTION ...
    trace_query.py --serve      the same questions, one a line on standard input

With --until, a question the files cannot answer yet is asked again every
50 ms until they can or the time is up: a bounded poll on the game's own
progress, never a sleep standing in for it. The exit status is 0 with an
answer (printed when the question has one), 1 without one (the reason on
standard error), 2 for a bad question.

A condition is FIELD OP VALUE in one word, OP one of == != < <= > >=; VALUE is
read as JSON when it can be (numbers, true, false, []) and as text otherwise
(screen==game). Only numbers are ordered; a line without FIELD does not hold.

Audio marks: while a game with the disk audio driver is played, `marks`
appends "BYTES PRESENT" lines to the marks file every 10 ms: the audio file's
size, read first, then the trace's last present. A sound the trace shows at a
present above PRESENT + 1 was started after that size was read, so it lies
wholly after BYTES; a sound shown at present L starts within two mixing
buffers (AUDIO_LAG bytes) of any size read once the trace showed L. The
sound questions place a sound's bytes in the audio file with these.
"""

import argparse
import json
import os
import re
import sys
import time
import traceback

POLL_S = 0.05
MARK_S = 0.01
MARKS_LIMIT_S = 600  # marks are taken over one game, a few minutes at the most

# The big lists of a game line, which no question reads: parsed lines are kept
# without them.
UNREAD_FIELDS = ("invaders", "shields", "invaderShots")

AUDIO_LAG = 8192  # two mixing buffers
BYTES_PER_S = 176400  # 16-bit stereo at 44100 Hz
# The longest any sound can last, in seconds, by name (the mystery ship's
# loop, which lasts until stopped, does not come up in these tests); 2 for
# any other.
SOUND_S = {"shoot": 0.35, "invshot": 0.32, "boom": 1.33, "bonuslife": 1.9, "ufoshot": 1.1,
           "1": 0.08, "2": 0.08, "3": 0.08, "4": 0.08}


class NoAnswer(Exception):
    """The files cannot answer the question (yet)."""


class BadQuestion(Exception):
    """The question is malformed, or a file breaks its format."""


class GrowingFile:
    """A file another process appends to: its whole lines so far."""

    def __init__(self, path):
        self.path = path
        self._start(None)

    def _start(self, identity):
        self.lines = []
        self._identity = identity
        self._offset = 0
        self._rest = b""

    def refresh(self):
        """Reads what was added; True when the file was made anew since."""
        try:
            with open(self.path, "rb") as f:
                status = os.fstat(f.fileno())
                identity = (status.st_dev, status.st_ino)
                anew = identity != self._identity or status.st_size < self._offset
                if anew:
                    self._start(identity)
                f.seek(self._offset)
                data = f.read()
        except FileNotFoundError:
            return False
        self._offset += len(data)
        parts = (self._rest + data).split(b"\n")
        self._rest = parts.pop()
        self.lines.extend(parts)
        return anew


class Trace:
    """The game's trace: present P's line, the last present, the exit status."""

    def __init__(self, path):
        self.file = GrowingFile(path)
        self._parsed = {}
        self._lines_seen = 0
        self._exit = None

    def refresh(self):
        if self.file.refresh():
            self._parsed = {}
            self._lines_seen = 0
            self._exit = None

    def _object(self, index):
        raw = self.file.lines[index]
        try:
            value = json.loads(raw)
        except ValueError as e:
            raise BadQuestion(f"{self.file.path} line {index + 1} is no JSON ({e}): {raw[:120]!r}") from e
        if not isinstance(value, dict):
            raise BadQuestion(f"{self.file.path} line {index + 1} is no JSON object")
        return value

    def exit_status(self):
        """The status of the exit line, or None while the game has not ended."""
        n = len(self.file.lines)
        if n != self._lines_seen:
            self._lines_seen = n
            self._exit = self._object(n - 1).get("exit")
        return self._exit

    def last_present(self):
        """The last present written (0 before the first)."""
        n = len(self.file.lines)
        return n - 1 if self.exit_status() is not None else n

    def line(self, present):
        """Present PRESENT's line, without the lists no question reads."""
        if present in self._parsed:
            return self._parsed[present]
        if present < 1 or present > self.last_present():
            raise NoAnswer(f"the trace has no present {present} (last: {self.last_present()})")
        value = self._object(present - 1)
        if value.get("present") != present:
            raise BadQuestion(f"{self.file.path} line {present} holds present {value.get('present')}")
        line = {k: v for k, v in value.items() if k not in UNREAD_FIELDS}
        self._parsed[present] = line
        return line


class Recording:
    """The game's recording: a header, then events "P:N what [argument]"."""

    STAMP = re.compile(r"(\d+)(?::(\d+))?")

    def __init__(self, path):
        self.file = GrowingFile(path)

    def refresh(self):
        self.file.refresh()

    def entries(self):
        """(present or None for a header line, event words, the line's text)."""
        for raw in self.file.lines:
            text = raw.decode("ascii")
            words = text.split(" ")
            stamp = self.STAMP.fullmatch(words[0])
            yield (int(stamp.group(1)) if stamp else None), words[1:], text

    def presents_of(self, event):
        """The presents after which EVENT (a list of words) was taken in."""
        return [p for p, words, _ in self.entries() if p is not None and words == event]


def parse_condition(text):
    m = re.fullmatch(r"(\w+)(==|!=|<=|>=|<|>)(.*)", text)
    if not m:
        raise BadQuestion(f"not a condition: {text!r}")
    field, op, value = m.groups()
    try:
        value = json.loads(value)
    except ValueError:
        pass
    return field, op, value


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def holds(line, condition):
    field, op, want = condition
    if field not in line:
        return False
    have = line[field]
    if op in ("==", "!="):
        same = have == want and isinstance(have, bool) == isinstance(want, bool)
        return same if op == "==" else not same
    if not (is_number(have) and is_number(want)):
        return False
    return {"<": have < want, "<=": have <= want, ">": have > want, ">=": have >= want}[op]


def holds_all(line, conditions):
    return all(holds(line, c) for c in conditions)


def shown(line, conditions):
    """The values a line has of the conditions' fields, for a failure message."""
    return " ".join(f"{f}={json.dumps(line.get(f))}" for f in dict.fromkeys(c[0] for c in conditions))


# The questions. Each takes the parsed arguments and the open files, and
# returns its answer (None: nothing to print) or raises NoAnswer.

def last_present(a, files):
    """The last present (0 before the first); with conditions, the last whose
    line has them all."""
    trace = files.trace()
    last = trace.last_present()
    conditions = [parse_condition(c) for c in a.conditions]
    if not conditions:
        return last
    for p in range(last, 0, -1):
        if holds_all(trace.line(p), conditions):
            return p
    raise NoAnswer(f"no present has {' '.join(a.conditions)}")


class FirstPresent:
    """The first present from FROM on whose line has every condition; FROM
    "last" is the last present when the question is first asked."""

    def __init__(self):
        self.start = self.next = None

    def __call__(self, a, files):
        trace = files.trace()
        conditions = [parse_condition(c) for c in a.conditions]
        if self.next is None:
            self.start = self.next = max(1, trace.last_present()) if a.start == "last" else int(a.start)
        last = trace.last_present()
        while self.next <= last:
            if holds_all(trace.line(self.next), conditions):
                return self.next
            self.next += 1
        seen = f"; present {last}: {shown(trace.line(last), conditions)}" if last else ""
        raise NoAnswer(f"no present from {self.start} to {last} has {' '.join(a.conditions)}{seen}")


def last_has(a, files):
    """Whether the last present's line has every condition."""
    trace = files.trace()
    conditions = [parse_condition(c) for c in a.conditions]
    last = trace.last_present()
    if last == 0:
        raise NoAnswer("the trace has no present yet")
    if not holds_all(trace.line(last), conditions):
        raise NoAnswer(f"present {last}: {shown(trace.line(last), conditions)}")
    return None


def every_present(a, files):
    """Whether every present from FROM to TO has every condition (not while TO
    is not written yet)."""
    trace = files.trace()
    conditions = [parse_condition(c) for c in a.conditions]
    for p in range(a.start, a.end + 1):
        line = trace.line(p)
        if not holds_all(line, conditions):
            raise NoAnswer(f"present {p}: {shown(line, conditions)}")
    return None


def present_reached(a, files):
    """Whether the trace has reached present N, or the game has ended."""
    trace = files.trace()
    if trace.exit_status() is None and trace.last_present() < a.present:
        raise NoAnswer(f"no present {a.present} yet (last: {trace.last_present()})")
    return None


def field(a, files):
    """FIELD's value at present AT (default: the last), as JSON (text bare)."""
    trace = files.trace()
    p = a.at if a.at is not None else trace.last_present()
    line = trace.line(p)
    if a.name not in line:
        raise NoAnswer(f"present {p} has no {a.name}")
    value = line[a.name]
    return value if isinstance(value, str) else json.dumps(value)


def exit_status(a, files):
    """The status the game ended with, from the trace's exit line."""
    status = files.trace().exit_status()
    if status is None:
        raise NoAnswer("the trace has no exit line")
    return status


def same_but_ms(a, files):
    """Whether two traces have the same lines in every field but ms, and the
    same text in each of them (numbers compared as written)."""
    traces = []
    for path in (a.first, a.second):
        with open(path, "rb") as f:
            traces.append(f.read().split(b"\n"))
    if len(traces[0]) != len(traces[1]):
        raise NoAnswer(f"{a.first} has {len(traces[0]) - 1} lines, {a.second} {len(traces[1]) - 1}")
    for n, (x, y) in enumerate(zip(*traces), 1):
        if x == y:
            continue
        fx, fy = (json.loads(t, parse_float=str, parse_int=str, object_pairs_hook=list) if t else [] for t in (x, y))
        fx, fy = ([kv for kv in pairs if kv[0] != "ms"] for pairs in (fx, fy))
        if fx != fy:
            i = next(i for i, (kx, ky) in enumerate(zip(fx + [None], fy + [None])) if kx != ky)
            raise NoAnswer(f"line {n} differs first at member {i}: {str((fx + [None])[i])[:200]} "
                           f"against {str((fy + [None])[i])[:200]}")
    return None


# The recording.

def rec_key(key):
    """The recording's name of an xdotool key."""
    key = key.lower()
    return "enter" if key == "return" else key


def key_count(a, files):
    """How many presses (EDGE down) or releases (up) of KEY the game has taken in."""
    return len(files.recording().presents_of([a.edge, rec_key(a.key)]))


def key_read(a, files):
    """The present P before the game's intake of an EDGE of KEY beyond the first
    COUNT, once that intake was read: every frame reads the keys it uses, so by
    present P + 2 the frame after the intake has read it (or the game has ended)."""
    stamps = files.recording().presents_of([a.edge, rec_key(a.key)])
    if len(stamps) <= a.count:
        raise NoAnswer(f"the game has not taken in {a.key} {a.edge} (taken: {len(stamps)}, before: {a.count})")
    trace = files.trace()
    stamp = stamps[-1]
    if trace.exit_status() is None and trace.last_present() < stamp + 2:
        raise NoAnswer(f"{a.key} {a.edge} was taken in after present {stamp}; the trace is at {trace.last_present()}")
    return stamp


def recording_until(a, files):
    """The recording so far, cut after present P: its header, the intakes of
    the frames up to P, and an end line."""
    kept = [text for p, _, text in files.recording().entries() if p is None or p < a.present]
    return "\n".join(kept + [f"{a.present} end"])


def recording_has(a, files):
    """Whether the recording holds the event (its words after the stamp)."""
    if not files.recording().presents_of(a.event):
        raise NoAnswer(f"the recording holds no '{' '.join(a.event)}'")
    return None


# Sounds in the disk audio file, placed by the trace and the marks.

def sounds_from(trace, start):
    """(present, name) of every sound the trace shows from present START on."""
    out = []
    for p in range(max(1, start), trace.last_present() + 1):
        for sound in trace.line(p).get("sounds", []):
            out.append((p, os.path.splitext(os.path.basename(sound[0]))[0]))
    return out


def read_marks(files):
    marks = files.marks()
    marks.refresh()
    out = []
    for raw in marks.lines:
        size, present = raw.split()
        out.append((int(size), int(present)))
    return out


def first_size_from(marks, present):
    """The first size read once the trace showed PRESENT, or None."""
    sizes = [s for s, p in marks if p >= present]
    return min(sizes) if sizes else None


def sound_alone(a, files):
    """"LO HI": bytes LO to HI of the audio file hold, of the sounds started
    from present FROM on, only the first one named NAME (every sound before it
    over by LO, none after it begun by HI), and at least 0.1 s of it; "no" when
    another sound began too close to it to tell them apart."""
    sounds = sounds_from(files.trace(), a.start)
    marks = read_marks(files)
    k = next((i for i, (_, name) in enumerate(sounds) if name == a.name), None)
    if k is None:
        raise NoAnswer(f"no {a.name} sound from present {a.start} on yet")
    start = sounds[k][0]
    later = [p for i, (p, _) in enumerate(sounds) if i != k and p >= start]
    next_start = min(later) if later else None
    lo = max((s for s, p in marks if p + 1 < start), default=None)
    hi = max((s for s, p in marks if next_start is None or p + 1 < next_start), default=-1)
    up = first_size_from(marks, start)
    if lo is None or up is None:
        raise NoAnswer(f"the marks do not reach around present {start} yet")
    up += AUDIO_LAG
    for p, name in sounds[:k]:
        end = first_size_from(marks, p)
        if end is None:
            raise NoAnswer(f"the marks do not reach present {p} yet")
        lo = max(lo, end + AUDIO_LAG + SOUND_S.get(name, 2) * BYTES_PER_S)
    if lo >= up:
        return "no"
    if hi >= up + BYTES_PER_S / 10:
        return f"{int(lo)} {int(hi)}"
    if next_start is not None and first_size_from(marks, next_start) is not None:
        return "no"
    raise NoAnswer(f"the marks do not reach 0.1 s past the {a.name} sound yet")


def quiet_audio(a, files):
    """The bytes up to which nothing the trace shows from FROM on had started
    (the last size read while the trace was below the first sound's present
    less one); with --past, only once that is beyond BYTES."""
    starts = [p for p, _ in sounds_from(files.trace(), a.start)]
    first = min(starts) if starts else None
    quiet = max((s for s, p in read_marks(files) if first is None or p + 1 < first), default=0)
    if quiet <= a.past:
        raise NoAnswer(f"quiet audio up to byte {quiet} only")
    return quiet


def silence_after(a, files):
    """"LO HI": two seconds of audio from when the game had ended at present
    OVER and every sound started before it was over."""
    starts = [p for p, _ in sounds_from(files.trace(), 1) if p < a.over]
    marks = read_marks(files)
    lo = first_size_from(marks, a.over)
    if lo is None:
        raise NoAnswer(f"the marks do not reach present {a.over} yet")
    for p in starts:
        end = first_size_from(marks, p)
        if end is None:
            raise NoAnswer(f"the marks do not reach present {p} yet")
        lo = max(lo, end + AUDIO_LAG + 2 * BYTES_PER_S)
    hi = max(s for s, _ in marks)
    if hi < lo + 2 * BYTES_PER_S:
        raise NoAnswer(f"the audio reaches byte {hi}, not two seconds past {lo} yet")
    return f"{lo} {lo + 2 * BYTES_PER_S}"


def write_marks(a, files):
    """Every 10 ms appends the audio file's size and then the trace's last
    present to the marks file, until stopped, the game has ended or
    MARKS_LIMIT_S have passed."""
    trace = files.trace()
    end = time.monotonic() + MARKS_LIMIT_S
    with open(files.marks_path, "a") as out:
        while trace.exit_status() is None and time.monotonic() < end:
            try:
                size = os.stat(a.audio).st_size
            except FileNotFoundError:
                size = 0
            trace.refresh()
            out.write(f"{size} {trace.last_present()}\n")
            out.flush()
            time.sleep(MARK_S)


# The files read so far, the most recently asked about last: a server asked
# again about the same file reads only what was added since.
KEPT_FILES = {}
KEPT_MOST = 4


def kept(kind, path):
    key = (kind, path)
    f = KEPT_FILES.pop(key, None) or kind(path)
    KEPT_FILES[key] = f
    while len(KEPT_FILES) > KEPT_MOST:
        del KEPT_FILES[next(iter(KEPT_FILES))]
    return f


class Files:
    """The files one question is about, each brought up to date once asked for."""

    def __init__(self, a):
        self.trace_path, self.rec_path, self.marks_path = a.trace, a.rec, a.marks
        self._trace = self._recording = self._marks = None

    def trace(self):
        if self._trace is None:
            if not self.trace_path:
                raise BadQuestion("no trace given")
            self._trace = kept(Trace, self.trace_path)
            self._trace.refresh()
        return self._trace

    def recording(self):
        if self._recording is None:
            if not self.rec_path:
                raise BadQuestion("no recording given")
            self._recording = kept(Recording, self.rec_path)
            self._recording.refresh()
        return self._recording

    def marks(self):
        if self._marks is None:
            if not self.marks_path:
                raise BadQuestion("no marks file given")
            self._marks = kept(GrowingFile, self.marks_path)
        return self._marks

    def refresh(self):
        for f in (self._trace, self._recording):
            if f is not None:
                f.refresh()


def parser():
    p = argparse.ArgumentParser(description="Questions the real-window tests ask of the game's trace and recording.")
    p.add_argument("--trace")
    p.add_argument("--rec")
    p.add_argument("--marks")
    p.add_argument("--until", type=float, default=0.0, help="ask again until answered or SECONDS have passed")
    p.add_argument("--quiet", action="store_true", help="no reason on standard error when there is no answer")
    q = p.add_subparsers(dest="question", required=True)

    def question(name, run, *args):
        s = q.add_parser(name, help=run.__doc__)
        s.set_defaults(run=run)
        for arg, kwargs in args:
            s.add_argument(*arg, **kwargs)
        return s

    conditions = (["conditions"], {"nargs": "*"})
    question("last-present", last_present, conditions)
    question("first-present", FirstPresent, (["--from"], {"dest": "start", "default": "1"}), conditions)
    question("last-has", last_has, conditions)
    question("every-present", every_present, (["start"], {"type": int}), (["end"], {"type": int}), conditions)
    question("present-reached", present_reached, (["present"], {"type": int}))
    question("field", field, (["name"], {}), (["--at"], {"type": int}))
    question("exit-status", exit_status)
    question("same-but-ms", same_but_ms, (["first"], {}), (["second"], {}))
    question("key-count", key_count, (["key"], {}), (["edge"], {"choices": ["down", "up"]}))
    question("key-read", key_read, (["key"], {}), (["edge"], {"choices": ["down", "up"]}), (["count"], {"type": int}))
    question("recording-until", recording_until, (["present"], {"type": int}))
    question("recording-has", recording_has, (["event"], {"nargs": "+"}))
    question("sound-alone", sound_alone, (["start"], {"type": int}), (["name"], {}))
    question("quiet-audio", quiet_audio, (["start"], {"type": int}), (["--past"], {"type": int, "default": 0}))
    question("silence-after", silence_after, (["over"], {"type": int}))
    question("marks", write_marks, (["audio"], {}))
    return p


PARSER = parser()


def ask(argv):
    """(exit status, answer text) of one question."""
    try:
        a = PARSER.parse_args(argv)
    except SystemExit as e:  # argparse has said what is wrong
        return (e.code if isinstance(e.code, int) else 2), ""
    run = a.run() if isinstance(a.run, type) else a.run  # a question that keeps a state while it polls
    files = Files(a)
    end = time.monotonic() + a.until
    try:
        while True:
            files.refresh()
            try:
                answer = run(a, files)
                break
            except NoAnswer as why:
                if time.monotonic() >= end:
                    if not a.quiet:
                        print(f"trace_query {a.question}: {why}", file=sys.stderr, flush=True)
                    return 1, ""
            time.sleep(POLL_S)
    except BadQuestion as why:
        print(f"trace_query {a.question}: {why}", file=sys.stderr, flush=True)
        return 2, ""
    except Exception:  # a fault here must not end a server the next questions need
        traceback.print_exc()
        sys.stderr.flush()
        return 2, ""
    return 0, "" if answer is None else str(answer)


def serve():
    """Answers questions from standard input, one a line, its words separated
    by US (0x1f); each answer is followed by a line of RS (0x1e) and the exit
    status. Files asked about again are read on from where they were left."""
    for line in sys.stdin:
        line = line.rstrip("\n")
        status, text = ask(line.split("\x1f") if line else [])
        sys.stdout.write((text + "\n" if text else "") + f"\x1e{status}\n")
        sys.stdout.flush()


def main():
    if sys.argv[1:] == ["--serve"]:
        serve()
        return 0
    status, text = ask(sys.argv[1:])
    if text:
        print(text)
    return status


if __name__ == "__main__":
    sys.exit(main())
