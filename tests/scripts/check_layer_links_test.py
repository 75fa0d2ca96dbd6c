#!/usr/bin/env python3
"""The check of the layers' libraries on small archives of its own: each is built from one or two sources in a
temporary folder, and the check is given them lowest first, as the build gives it the layers."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layer-links"

# Each library of a tree, lowest first, as the sources of its members.
LOW = {"low.cpp": "namespace velmar { int Low(int n) { return n + 1; } }\n"}
MIDDLE = {"middle.cpp": "namespace velmar { int Low(int); int Middle() { return Low(2); } }\n"}
TOP = {"top.cpp": "namespace velmar { int Middle(); int Low(int); int Top() { return Middle() + Low(1); } }\n"}

# Trees that keep the rule: calls down the list, within a library (to a function that a later one defines too, as
# weakly as an inline function), to what no library defines (the C library's), and to an inline function of its own.
SOUND = {
    "down": [("low", LOW), ("middle", MIDDLE), ("top", TOP)],
    "within": [("low", {"a.cpp": "namespace velmar { int B(); int A() { return B(); } }\n",
                        "b.cpp": "namespace velmar { int B() { return 3; } }\n"}),
               ("top", {"top.cpp": "namespace velmar { __attribute__((weak)) int B() { return 9; } }\n"})],
    "outside": [("low", {"low.cpp": '#include <cstdio>\nnamespace velmar { void Say() { std::puts("x"); } }\n'}),
                ("top", TOP)],
    "inline": [("low", {"low.cpp": "namespace velmar { inline int I() { return 4; } int Low(int) { return I(); } }\n"}),
               ("top", {"top.cpp": "namespace velmar { inline int I() { return 4; } int Top() { return I(); } }\n"})],
}

# Trees that break it, with what the check must say of each.
UP = "namespace velmar { struct TUp { int Run(); }; int Low(int) { return TUp().Run(); } }\n"
BROKEN = {
    "up one": ([("low", {"low.cpp": "namespace velmar { int Top(); int Low(int) { return Top(); } }\n"}),
                ("top", {"top.cpp": "namespace velmar { int Top() { return 5; } }\n"})],
               ["liblow.a calls velmar::Top(), which only the later libtop.a defines"]),
    "past a library": ([("low", {"low.cpp": UP}), ("middle", MIDDLE),
                        ("top", {"top.cpp": "namespace velmar { struct TUp { int Run(); }; "
                                            "int TUp::Run() { return 6; } }\n"})],
                       ["liblow.a calls velmar::TUp::Run(), which only the later libtop.a defines"]),
    "a template": ([("low", {"low.cpp": "namespace velmar { template <class T> int Make(); struct TUp; "
                                        "int Low(int) { return Make<TUp>(); } }\n"}),
                    ("top", {"top.cpp": "namespace velmar { template <class T> int Make() { return 1; } struct TUp {}; "
                                        "int Top() { return Make<TUp>(); } }\n"})],
                   ["liblow.a calls int velmar::Make<velmar::TUp>(), which only the later libtop.a defines"]),
    "each call": ([("low", LOW),
                   ("middle", {"middle.cpp": "namespace velmar { int Top(); int Other(); int Again(); "
                                             "int Middle() { return Top() + Other() + Again(); } }\n"}),
                   ("top", {"top.cpp": "namespace velmar { int Top() { return 7; } int Other() { return 8; } "
                                       "int Again() { return 9; } }\n"})],
                  ["libmiddle.a calls velmar::Again(), which only the later libtop.a defines",
                   "libmiddle.a calls velmar::Other(), which only the later libtop.a defines",
                   "libmiddle.a calls velmar::Top(), which only the later libtop.a defines"]),
}


class CheckLayerLinks(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="check-layer-links-"))
        self.addCleanup(shutil.rmtree, self.root)

    def archives(self, tree, libraries):
        folder = self.root / tree.replace(" ", "_")
        folder.mkdir()
        paths = []
        for library, members in libraries:
            objects = []
            for source, text in members.items():
                (folder / source).write_text(text)
                objects.append(folder / f"{source}.o")
                subprocess.run([os.environ.get("CXX") or "c++", "-c", folder / source, "-o", objects[-1]], check=True)
            paths.append(folder / f"lib{library}.a")
            subprocess.run([os.environ.get("AR") or "ar", "rc", paths[-1], *objects], check=True)
        return paths

    def run_check(self, archives):
        return subprocess.run([sys.executable, SCRIPT, *archives], capture_output=True, text=True, check=False)

    def test_libraries_that_call_only_down_pass_in_silence(self):
        for tree, libraries in SOUND.items():
            with self.subTest(tree):
                result = self.run_check(self.archives(tree, libraries))
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_a_call_up_the_list_fails_with_the_caller_the_callee_and_its_library(self):
        for tree, (libraries, messages) in BROKEN.items():
            with self.subTest(tree):
                result = self.run_check(self.archives(tree, libraries))
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertEqual(result.stderr.splitlines(), messages)

    def test_the_same_libraries_pass_in_the_order_that_their_calls_follow(self):
        libraries, _ = BROKEN["up one"]
        low, top = self.archives("reordered", libraries)
        self.assertEqual(self.run_check([top, low]).returncode, 0)

    def test_no_library_is_an_error_that_tells_the_usage(self):
        result = self.run_check([])
        self.assertEqual((result.returncode, result.stderr), (1, "Usage: scripts/check-layer-links LIBRARY...\n"))


if __name__ == "__main__":
    unittest.main()
