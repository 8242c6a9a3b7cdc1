#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""tests/require: a test whose tool is missing fails with a line naming the Debian package;
with every tool present it runs the command and passes its status on."""
import os
import subprocess
import sys
import unittest

REQUIRE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "require")
ENV = dict(os.environ, PLORVIK_PYTHON=sys.executable)


def require(*args):
    return subprocess.run(["sh", REQUIRE, *args], env=ENV, capture_output=True, text=True, timeout=30)


class RequireTest(unittest.TestCase):
    def test_missing_tools_fail_naming_their_packages(self):
        cases = [  # needs, the lines expected on stderr
            (["no-such-tool-plorvik=plorvik-tool"],
             ["missing no-such-tool-plorvik: install the Debian package plorvik-tool (tools/install-deps test)"]),
            (["/nonexistent/launcher=some-daemon"],
             ["missing /nonexistent/launcher: install the Debian package some-daemon (tools/install-deps test)"]),
            (["py:no_such_module_plorvik=python3-nothing"],
             ["missing no_such_module_plorvik: install the Debian package python3-nothing (tools/install-deps test)"]),
            (["file:/nonexistent/locale/xx_XX.utf8=locales-all", "file:/=base-files"],
             ["missing /nonexistent/locale/xx_XX.utf8: install the Debian package locales-all (tools/install-deps test)"]),
            # Every missing tool is named, not only the first; present ones are not.
            (["sh=dash", "no-such-a=pkg-a", "py:os=python3", "no-such-b=pkg-b"],
             ["missing no-such-a: install the Debian package pkg-a (tools/install-deps test)",
              "missing no-such-b: install the Debian package pkg-b (tools/install-deps test)"]),
        ]
        for needs, lines in cases:
            with self.subTest(needs=needs):
                # The command would pass: only the missing tool may fail the test.
                result = require(*needs, "--", "true")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr.splitlines(), lines)

    def test_root_is_needed_where_asked_for(self):
        # As root the command runs; as another user the test fails saying why. The suite runs
        # as root, so the other user is nobody, by setpriv.
        nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []
        if nobody:
            result = require("root:mounts a tmpfs", "--", "sh", "-c", "echo ran")
            self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "ran\n", ""))
        # The script comes on stdin, opened here: nobody may not read the folders it is in.
        with open(REQUIRE) as script:
            result = subprocess.run([*nobody, "sh", "-s", "root:mounts a tmpfs", "no-such-tool-plorvik=plorvik-tool",
                                     "--", "true"], stdin=script, env=ENV, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.splitlines(), [
            "needs root: mounts a tmpfs",
            "missing no-such-tool-plorvik: install the Debian package plorvik-tool (tools/install-deps test)"])

    def test_present_tools_run_the_command_with_its_status(self):
        for status in (0, 3):
            with self.subTest(status=status):
                result = require("sh=dash", "py:os=python3", "--", "sh", "-c", f"echo ran; exit {status}")
                self.assertEqual((result.returncode, result.stdout, result.stderr), (status, "ran\n", ""))

    def test_no_command_is_a_usage_error(self):
        result = require("sh=dash", "--")
        self.assertEqual(result.returncode, 2)
        self.assertIn("no command", result.stderr)


if __name__ == "__main__":
    unittest.main()
