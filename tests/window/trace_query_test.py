#!/usr/bin/python3
"""trace_query.py on small files written here: half-written lines, the exit
line, conditions of every kind of value, keys taken in and read, traces equal
but for ms, and sounds placed in the audio by the marks.

    python3 tests/window/trace_query_test.py
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "trace_query.py")


def game_line(present, **fields):
    line = {"present": present, "ms": present * 17, "screen": "game", "sounds": [], "score": 0,
            "drawAlpha": 0.800000012, "playerShotActive": False, "baseX": 40}
    line.update(fields)
    return json.dumps(line, separators=(",", ":"))


class TraceQueryTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.trace = os.path.join(self.dir.name, "trace.jsonl")
        self.rec = os.path.join(self.dir.name, "rec.txt")
        self.marks = os.path.join(self.dir.name, "marks.txt")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, path, text):
        with open(path, "w") as f:
            f.write(text)

    def ask(self, *question):
        """(exit status, answer) of a question on this test's files."""
        done = subprocess.run([sys.executable, TOOL, "--trace", self.trace, "--rec", self.rec,
                               "--marks", self.marks, "--quiet", *question], capture_output=True, text=True)
        return done.returncode, done.stdout.strip()

    def test_only_whole_lines_count_and_the_exit_line_is_no_present(self):
        whole = "\n".join(game_line(p) for p in (1, 2, 3)) + "\n"
        self.write(self.trace, whole + game_line(4)[:40])
        self.assertEqual(self.ask("last-present"), (0, "3"))
        self.assertEqual(self.ask("present-reached", "4")[0], 1)
        self.assertEqual(self.ask("exit-status")[0], 1)
        self.write(self.trace, whole + '{"exit":0}\n')
        self.assertEqual(self.ask("last-present"), (0, "3"))
        self.assertEqual(self.ask("exit-status"), (0, "0"))
        self.assertEqual(self.ask("present-reached", "9")[0], 0)  # the game has ended
        self.write(self.trace, "")
        self.assertEqual(self.ask("last-present"), (0, "0"))

    def test_a_line_out_of_place_is_a_broken_trace(self):
        self.write(self.trace, game_line(1) + "\n" + game_line(3) + "\n")
        self.assertEqual(self.ask("field", "score", "--at", "2")[0], 2)
        self.write(self.trace, game_line(1) + "\n{\"present\":2,\n")
        self.assertEqual(self.ask("last-present")[0], 2)

    def test_conditions(self):
        self.write(self.trace, "\n".join([
            game_line(1, screen="title"),
            game_line(2, playerShotActive=True, baseX=52.5),
            game_line(3, score=1, sounds=[["sfx/shoot.wav", 1]]),
        ]) + "\n")
        cases = [
            (["screen==game"], "2"), (["screen!=game"], "1"), (["baseX>52"], "2"), (["baseX<=40", "score>0"], "3"),
            (["playerShotActive==true"], "2"), (["playerShotActive==1"], None), (["score==false"], None),
            (["screen>game"], None), (["lives>=0"], None), (["sounds!=[]"], "3"), (["drawAlpha==0.800000012"], "1"),
        ]
        for conditions, first in cases:
            with self.subTest(conditions=conditions):
                status, answer = self.ask("first-present", *conditions)
                self.assertEqual(answer if status == 0 else None, first)
        self.assertEqual(self.ask("first-present", "screen=game")[0], 2)
        self.assertEqual(self.ask("last-present", "screen==game"), (0, "3"))
        self.assertEqual(self.ask("every-present", "2", "3", "screen==game")[0], 0)
        self.assertEqual(self.ask("every-present", "1", "3", "screen==game")[0], 1)
        self.assertEqual(self.ask("every-present", "2", "4", "screen==game")[0], 1)  # 4 is not written yet
        self.assertEqual(self.ask("field", "baseX", "--at", "2"), (0, "52.5"))
        self.assertEqual(self.ask("field", "screen", "--at", "1"), (0, "title"))

    def test_a_key_counts_once_taken_in_and_read(self):
        header = ("zenthopulas-recording 1\nversion 1.0.0\nfixedScaleDisplay 1\n"
                  "zo.cfg bytes 16\\r\\n1.00000000\\r\\n1\\r\\n1\\r\\n1\\r\\n4\\r\\n\nzo.dat missing\n")
        self.write(self.rec, header + "3:1 down space\n3:1 up space\n7:2 down enter\n9:1 down spa")
        self.write(self.trace, "\n".join(game_line(p) for p in range(1, 9)) + "\n")
        self.assertEqual(self.ask("key-count", "space", "down"), (0, "1"))
        self.assertEqual(self.ask("key-read", "space", "down", "0"), (0, "3"))
        self.assertEqual(self.ask("key-read", "space", "down", "1")[0], 1)  # the second is half written
        self.assertEqual(self.ask("key-read", "Return", "down", "0")[0], 1)  # present 9 is not there yet
        self.assertEqual(self.ask("recording-has", "down", "enter")[0], 0)
        self.assertEqual(self.ask("recording-has", "close")[0], 1)
        self.assertEqual(self.ask("recording-until", "7"), (0, header + "3:1 down space\n3:1 up space\n7 end"))

    def test_traces_equal_but_for_ms(self):
        other = os.path.join(self.dir.name, "other.jsonl")
        self.write(self.trace, game_line(1) + "\n" + game_line(2) + '\n{"exit":0}\n')
        self.write(other, game_line(1, ms=5) + "\n" + game_line(2, ms=9) + '\n{"exit":0}\n')
        self.assertEqual(self.ask("same-but-ms", self.trace, other)[0], 0)
        for changed in (game_line(2, ms=9).replace("0.800000012", "0.8"), game_line(2, ms=9, score=1)):
            self.write(other, game_line(1) + "\n" + changed + '\n{"exit":0}\n')
            self.assertEqual(self.ask("same-but-ms", self.trace, other)[0], 1)
        self.write(other, game_line(1) + "\n" + game_line(2) + "\n")
        self.assertEqual(self.ask("same-but-ms", self.trace, other)[0], 1)

    def test_a_sound_is_placed_between_the_marks(self):
        # A size mark for every present, about a present's worth of audio
        # apart: present p's mark reads 3000 * p bytes.
        self.write(self.marks, "".join(f"{3000 * p} {p}\n" for p in range(1, 41)))

        def place(sounds):
            self.write(self.trace, "\n".join(game_line(p, sounds=sounds.get(p, [])) for p in range(1, 41)) + "\n")
            return self.ask("sound-alone", "1", "shoot")[1]

        shoot, note = [["sfx/shoot.wav", 1]], [["sfx/1.wav", 2]]
        # Alone at present 10: from the last size read before present 9 to the end.
        self.assertEqual(place({10: shoot}), "24000 120000")
        # A march note two presents later: too close to tell apart.
        self.assertEqual(place({10: shoot, 12: note}), "no")
        # A march note long before: from its latest end on.
        self.assertEqual(place({2: note, 10: shoot}), f"{6000 + 8192 + 14112} 120000")
        # One three presents before, maybe not over before the shot begins.
        self.assertEqual(place({7: note, 10: shoot}), "no")
        self.assertEqual(self.ask("quiet-audio", "1"), (0, "15000"))
        self.assertEqual(self.ask("quiet-audio", "1", "--past", "15000")[0], 1)
        # Two seconds of silence need sizes two seconds past every sound's
        # longest end.
        self.assertEqual(self.ask("silence-after", "20")[0], 1)
        self.write(self.marks, "".join(f"{20000 * p} {p}\n" for p in range(1, 81)))
        quiet = 200000 + 8192 + 352800  # the sound at present 10 ends last
        self.assertEqual(self.ask("silence-after", "20"), (0, f"{quiet} {quiet + 352800}"))
    def test_a_server_reads_on_where_it_left_off(self):
        server = subprocess.Popen([sys.executable, TOOL, "--serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)

        def ask(*question):
            server.stdin.write("\x1f".join(("--trace", self.trace) + question) + "\n")
            server.stdin.flush()
            lines = []
            while not (line := server.stdout.readline()).startswith("\x1e"):
                lines.append(line.rstrip("\n"))
            return int(line[1:]), "\n".join(lines)

        try:
            self.write(self.trace, game_line(1) + "\n" + game_line(2)[:30])
            self.assertEqual(ask("last-present"), (0, "1"))
            with open(self.trace, "a") as f:
                f.write(game_line(2)[30:] + "\n" + game_line(3, score=5) + "\n")
            self.assertEqual(ask("first-present", "score>0"), (0, "3"))
            self.assertEqual(ask("no-such-question")[0], 2)
            self.write(self.trace, game_line(1, score=7) + "\n")  # a new game's trace
            self.assertEqual(ask("field", "score"), (0, "7"))
        finally:
            server.stdin.close()
            server.wait(timeout=60)


if __name__ == "__main__":
    unittest.main()
