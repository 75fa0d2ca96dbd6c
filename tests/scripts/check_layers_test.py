#!/usr/bin/env python3
"""The layer check on small trees of its own: a copy of scripts/check-layers in a temporary tree checks that tree, so
that each of its rules is seen to fail a file that breaks it, with the rule's message, and a sound tree to pass."""

import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layers"

LAYERS = """# The layers, lowest first.
platform  platform
core      core logging
engine    loaders
trading   routing/positions | routing/accounts | routing/manager/backoffice | routing/manager
api       api
"""

# Files that keep every rule: the system's headers in platform/, includes down the layers or within one, and down the
# parts of a layer or up them where the list of upward includes allows it, the routing manager's globals named only by
# the library's own layer, and names that merely contain one of theirs.
SOUND = {
    "src/platform/socket.cpp": '#include <sys/socket.h>\n#include <unistd.h>\n#include "platform/socket.h"\n',
    "src/platform/socket.h": "#pragma once\n#include <string>\n",
    "src/core/queue.h": '#pragma once\n#include "platform/socket.h"\n#include <vector>\n',
    "src/logging/log.cpp": '#include "core/queue.h"\n',
    "src/loaders/published_assets.h": '#pragma once\n#include "core/queue.h"\n',
    "src/routing/accounts/account.cpp": (
        '#include "routing/manager/manager.h"\n#include "core/queue.h"\n#include "velmar/velmar.h"\n'
        "int g_DataLoaders = 0;\nint m_g_Roteamento = 0;\n"
    ),
    "src/routing/manager/manager.h": '#pragma once\n#include "routing/accounts/account.h"\n',
    "src/routing/manager/backoffice/report.cpp": '#include "routing/accounts/account.h"\n#include "core/queue.h"\n',
    "src/routing/positions/position.h": '#pragma once\n#include "routing/positions/lot.h"\n#include "core/queue.h"\n',
    "scripts/upward-includes.txt": "# Allowed.\nsrc/routing/accounts/account.cpp routing/manager/manager.h\n",
    "src/api/exports.cpp": (
        '#include "routing/manager/manager.h"\n#include "loaders/published_assets.h"\n'
        "void Start() { g_Roteamento = g_RotConfigManager; }\n"
    ),
    "tests/e2e/orders_test.cpp": '#include "velmar/velmar.h"\n#include <gtest/gtest.h>\n',
    "sandbox/server.cpp": '#include "sandbox/server.h"\n',
    "examples/host.c": '#include "velmar/velmar.h"\n',
    "scripts/README": "not a source\n",
}

# One file a rule, each with what the check must say of it; the three owned globals each in a file of their own.
OWNED = "take what it reaches from the owner that made the object"
API_ONLY = "which only src/api/ reads; take it from the owner that made the object"
BAD = [
    ("src/routing/accounts/reach.cpp", "void F() { g_Roteamento->Run(); }\n",
     [f"src/routing/accounts/reach.cpp: names g_Roteamento; {OWNED}",
      f"src/routing/accounts/reach.cpp: names g_Roteamento, {API_ONLY}"]),
    ("src/routing/manager/settings.h", "#pragma once\nauto& s = *g_RotConfigManager;\n",
     [f"src/routing/manager/settings.h: names g_RotConfigManager; {OWNED}",
      f"src/routing/manager/settings.h: names g_RotConfigManager, {API_ONLY}"]),
    ("src/routing/accounts/loader.inc", "return g_DataLoader;\n",
     [f"src/routing/accounts/loader.inc: names g_DataLoader; {OWNED}"]),
    ("src/routing/manager/assets.cpp", '#include "loaders/published_assets.h"\n',
     ['src/routing/manager/assets.cpp: "loaders/published_assets.h" looks in the published loader; '
      "take the owner's loader"]),
    ("src/core/start.cpp", "bool Started() { return g_Roteamento != nullptr; }\n",
     [f"src/core/start.cpp: names g_Roteamento, {API_ONLY}"]),
    ("src/hub/feed.cpp", "int n;\n", ["src/hub/feed.cpp: its folder is in no layer"]),
    ("src/core/wait.cpp", "#include <poll.h>\n", ["src/core/wait.cpp: <poll.h> belongs in platform/"]),
    ("src/core/up.h", '#include "routing/manager/manager.h"\n',
     ['src/core/up.h: "routing/manager/manager.h" is not in this layer or a lower one']),
    ("src/routing/positions/owner.h", '#include "routing/accounts/account.h"\n',
     ['src/routing/positions/owner.h: "routing/accounts/account.h" is in a higher part of this layer; '
      "move what it needs down, or reach it through an interface that the owner hands over"]),
    ("src/routing/manager/backoffice/up.cpp", '#include "routing/manager/manager.h"\n',
     ['src/routing/manager/backoffice/up.cpp: "routing/manager/manager.h" is in a higher part of this layer; '
      "move what it needs down, or reach it through an interface that the owner hands over"]),
    ("src/logging/nowhere.cpp", '#include "hub/feed.h"\n',
     ['src/logging/nowhere.cpp: "hub/feed.h" is not in this layer or a lower one']),
    ("tests/e2e/inside_test.cpp", '#include "core/queue.h"\n',
     ['tests/e2e/inside_test.cpp: "core/queue.h" is internal to the library']),
    ("sandbox/peek.cpp", '#include "routing/accounts/account.h"\n',
     ['sandbox/peek.cpp: "routing/accounts/account.h" is internal to the library']),
    ("examples/reach.cpp", '#include "platform/socket.h"\n',
     ['examples/reach.cpp: "platform/socket.h" is internal to the library']),
]


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="check-layers-"))
        self.addCleanup(shutil.rmtree, self.root)
        (self.root / "scripts").mkdir()
        shutil.copy(SCRIPT, self.root / "scripts" / "check-layers")
        self.write("src/layers.txt", LAYERS)
        for path, text in SOUND.items():
            self.write(path, text)

    def write(self, path, text):
        file = self.root / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(text)

    def run_check(self):
        return subprocess.run([sys.executable, self.root / "scripts" / "check-layers"], capture_output=True,
                              text=True, check=False)

    def test_a_sound_tree_passes_in_silence(self):
        result = self.run_check()
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_each_broken_rule_fails_the_tree_with_its_message(self):
        for path, text, messages in BAD:
            with self.subTest(path):
                self.write(path, text)
                result = self.run_check()
                (self.root / path).unlink()
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.splitlines(), messages)

    def test_an_allowed_upward_include_that_has_gone_fails_until_its_line_goes(self):
        self.write("src/routing/accounts/account.cpp", '#include "core/queue.h"\n')
        result = self.run_check()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(), [
            'scripts/upward-includes.txt: src/routing/accounts/account.cpp no longer includes '
            '"routing/manager/manager.h" up its layer: drop its line'])
        self.write("scripts/upward-includes.txt", "# Allowed.\n")
        self.assertEqual(self.run_check().returncode, 0)

    def test_every_problem_is_told_one_a_line_in_the_order_of_the_files(self):
        for path, text, _ in BAD:
            self.write(path, text)
        result = self.run_check()
        self.assertEqual(result.returncode, 1)
        # The tree's sources in the order of their paths, then the folders outside it.
        src = sorted((item for item in BAD if item[0].startswith("src/")), key=lambda item: item[0][len("src/"):])
        outside = [next(item for item in BAD if item[0].startswith(folder + "/"))
                   for folder in ("sandbox", "tests/e2e", "examples")]
        expected = [message for _, _, messages in src + outside for message in messages]
        self.assertEqual(result.stderr.splitlines(), expected)


if __name__ == "__main__":
    unittest.main()
