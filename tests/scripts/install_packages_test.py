#!/usr/bin/env python3
"""The set-up's installer as a user other than root, on a PATH of the test's making: without sudo it must say in one
line what to do and fail before it tries anything; with sudo it installs through it, and only what is missing. Run as
root, the test becomes the user nobody; otherwise it stays the user that runs it. Nothing is installed: the sudo of
the test only writes down how it was called."""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "install-packages"
MISSING = "velmar-no-such-package"
# Installed wherever the script runs at all.
INSTALLED = "bash"
NOBODY = 65534

# What apt-get install says of one package with -q: its summary, then the download and dpkg's steps.
SUMMARY = """Reading package lists...
Building dependency tree...
Reading state information...
The following NEW packages will be installed:
  velmar-no-such-package
0 upgraded, 1 newly installed, 0 to remove and 0 not upgraded.
Need to get 10.2 kB of archives.
After this operation, 61.4 kB of additional disk space will be used.
Fetched 10.2 kB in 0s (120 kB/s)
"""
PROGRESS = """Get:1 http://deb.debian.org/debian bookworm/main amd64 velmar-no-such-package amd64 1.0 [10.2 kB]
Selecting previously unselected package velmar-no-such-package.
(Reading database ... 5%(Reading database ... 100%(Reading database ... 131023 files and directories currently installed.)
Preparing to unpack .../velmar-no-such-package_1.0_amd64.deb ...
Unpacking velmar-no-such-package (1.0) ...
Setting up velmar-no-such-package (1.0) ...
Processing triggers for man-db (2.11.2-2) ...
"""
ERROR = "E: Sub-process /usr/bin/dpkg returned an error code (1)\n"

# A sudo that writes its arguments, one a line, to the file beside it, and prints what apt-get install would.
FAKE_SUDO = f"""#!/bin/bash
printf '%s\\n' "$@" >>"$(dirname "$0")/../sudo.calls"
if [[ " $* " == *" install "* ]]; then
  printf '%s' '{SUMMARY}{PROGRESS}'
  printf '%s' '{ERROR}' >&2
fi
"""


class InstallPackages(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="install-packages-"))
        self.addCleanup(shutil.rmtree, self.root)
        shutil.copy(SCRIPT, self.root / "install-packages")
        # What the script needs and no more: no sudo, no apt-get.
        self.bin = self.root / "bin"
        self.bin.mkdir()
        for tool in ("bash", "dpkg-query", "grep", "dirname"):
            (self.bin / tool).symlink_to(shutil.which(tool))
        self.calls = self.root / "sudo.calls"
        self.root.chmod(0o777)
        self.bin.chmod(0o755)

    def run_script(self, *packages):
        listing = self.root / "packages.txt"
        listing.write_text("".join(package + "\n" for package in packages))
        command = [str(self.root / "install-packages"), str(listing)]
        if os.geteuid() == 0:
            command = [shutil.which("setpriv"), f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]
        return subprocess.run(command, env={"PATH": str(self.bin)}, capture_output=True, text=True, check=False)

    def add_sudo(self):
        sudo = self.bin / "sudo"
        sudo.write_text(FAKE_SUDO)
        sudo.chmod(0o755)

    def test_without_sudo_a_missing_package_gets_one_line_on_what_to_do(self):
        result = self.run_script(INSTALLED, MISSING)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        for words in (MISSING, "once as root", "install sudo"):
            self.assertIn(words, lines[0])
        self.assertNotIn(INSTALLED, lines[0].replace("install-packages", ""))
        self.assertNotIn("not found", lines[0])

    def test_without_sudo_nothing_missing_is_nothing_to_do(self):
        result = self.run_script(INSTALLED)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_with_sudo_only_the_missing_package_goes_to_apt(self):
        self.add_sudo()
        result = self.run_script(INSTALLED, MISSING)
        self.assertEqual(result.returncode, 0, result.stderr)
        # apt's summary and its errors pass; the lines of the download and of dpkg's steps do not.
        self.assertEqual(result.stdout, f"Installing {MISSING}\n{SUMMARY}")
        self.assertEqual(result.stderr, ERROR)
        calls = self.calls.read_text().splitlines()
        self.assertEqual(calls[:2], ["apt-get", "update"])
        install = calls[calls.index("apt-get", 1) :]
        self.assertEqual(install[1:3], ["install", "-y"])
        self.assertEqual(install[-1], MISSING)
        # Without them apt draws its progress bars, which this sudo cannot show.
        self.assertIn("-qq", calls[:3])
        self.assertIn("-q", install)
        self.assertNotIn(INSTALLED, install)


if __name__ == "__main__":
    unittest.main()
