#!/usr/bin/env python3
"""The check of the files that the docs name, on small trees of its own: a copy of scripts/check-doc-paths in a
temporary tree checks that tree's pages, so that each kind of name is seen to fail when its file is not there, with
its message, and a page whose names all exist to pass."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-doc-paths"

FILES = {
    "src/net/socket_worker.cpp": "",
    "src/net/socket_worker.h": "",
    "src/marketdata/realtime_processor.cpp": "",
    "src/marketdata/realtime_processor_series.cpp": "",
    "src/core/timer.h": "",
    "src/layers.txt": "",
    "include/velmar/velmar.h": "",
    "tests/support/loops.h": "",
    "docs/sandbox.md": "",
}

# Names of every kind, each of a file that exists: with folders from src/ and from the root, a neighbour of the last
# named, a bare name alone in its paragraph, links, and spans that name no source file.
ARCHITECTURE = """# Architecture

One library behind [`velmar.h`](../include/velmar/velmar.h); [`src/layers.txt`](../src/layers.txt) lists the layers,
and [the sandbox](sandbox.md) and [a site](https://example.com/page.md) say more.

1. `net/socket_worker.cpp` reads the socket, and `socket_worker.h` says how.
2. `marketdata/realtime_processor.cpp` switches on the message id; a trade goes to `ProcessDataSerieTrade`
   (`realtime_processor_series.cpp`), and the timers of `src/core/timer.h` wait. `tests/support/loops.h` drives them.

A bare name with no folder before it in its paragraph: `timer.h`. Not source files: `Logs/`, `servers/LIST.txt`,
`a.b`, `IRoutingFeed::RoteamentoSendOrder`.
"""

LOGS = """# Log files

| prefix | written by | in |
|---|---|---|
| `TCorretora.Connect` | `TCorretora` | `net/socket_worker.cpp`, `socket_worker.h` |
"""


class CheckDocPaths(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="check-doc-paths-"))
        self.addCleanup(shutil.rmtree, self.root)
        (self.root / "scripts").mkdir()
        shutil.copy(SCRIPT, self.root / "scripts" / "check-doc-paths")
        for path, text in FILES.items():
            self.write(path, text)
        self.write("docs/architecture.md", ARCHITECTURE)
        self.write("docs/logs.md", LOGS)

    def write(self, path, text):
        file = self.root / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(text)

    def run_check(self):
        return subprocess.run([sys.executable, self.root / "scripts" / "check-doc-paths"], capture_output=True,
                              text=True, check=False)

    def test_pages_whose_names_all_exist_pass_in_silence(self):
        result = self.run_check()
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_each_kind_of_name_fails_when_its_file_has_gone(self):
        cases = [
            ("src/net/socket_worker.cpp",
             ["docs/architecture.md:6: names net/socket_worker.cpp, which is not src/net/socket_worker.cpp",
              "docs/logs.md:5: names net/socket_worker.cpp, which is not src/net/socket_worker.cpp"]),
            ("src/net/socket_worker.h",
             ["docs/architecture.md:6: names socket_worker.h, which is not in src/net/",
              "docs/logs.md:5: names socket_worker.h, which is not in src/net/"]),
            ("src/marketdata/realtime_processor_series.cpp",
             ["docs/architecture.md:8: names realtime_processor_series.cpp, which is not in src/marketdata/"]),
            ("src/core/timer.h",
             ["docs/architecture.md:8: names src/core/timer.h, which is not src/core/timer.h",
              "docs/architecture.md:10: names timer.h, which no file of src/ or include/ is called"]),
            ("tests/support/loops.h",
             ["docs/architecture.md:8: names tests/support/loops.h, which is not tests/support/loops.h"]),
            ("src/layers.txt", ["docs/architecture.md:3: links to ../src/layers.txt, which does not exist"]),
            ("include/velmar/velmar.h",
             ["docs/architecture.md:3: links to ../include/velmar/velmar.h, which does not exist",
              "docs/architecture.md:3: names velmar.h, which no file of src/ or include/ is called"]),
        ]
        for path, messages in cases:
            with self.subTest(path):
                (self.root / path).unlink()
                result = self.run_check()
                self.write(path, "")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.splitlines(), messages)

    def test_a_bare_name_is_read_in_the_folder_of_its_own_paragraph_only(self):
        # Alone in its paragraph, the name of a file anywhere under src/ passes; the folder named in the list item
        # before it does not carry over.
        self.write("docs/architecture.md", ARCHITECTURE.replace("`timer.h`", "`realtime_processor_series.cpp`"))
        (self.root / "src/marketdata/realtime_processor_series.cpp").unlink()
        self.write("src/net/realtime_processor_series.cpp", "")
        result = self.run_check()
        self.assertEqual(result.stderr.splitlines(), [
            "docs/architecture.md:8: names realtime_processor_series.cpp, which is not in src/marketdata/"])

    def test_a_link_to_a_page_that_has_gone_fails(self):
        (self.root / "docs/sandbox.md").unlink()
        result = self.run_check()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(),
                         ["docs/architecture.md:4: links to sandbox.md, which does not exist"])

if __name__ == "__main__":
    unittest.main()
