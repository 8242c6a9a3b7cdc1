# SPDX-License-Identifier: MIT
"""Shows plorvik on a virtual X display, saves a screenshot of its pop-up and dismisses it
with Escape, as a person would; exits with plorvik's own status."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from xsession import XSession, finish  # noqa: E402

program, screenshot = sys.argv[1], os.path.abspath(sys.argv[2])
with XSession() as x:
    print(f"No display here: showing plorvik on the virtual display {x.display}.")
    proc = x.start([program])
    window = x.find_window("y tegen x", proc=proc)
    # Give the first frame a moment to land before looking.
    time.sleep(0.5)
    x.screenshot(window, screenshot)
    print(f"Screenshot of the pop-up: {screenshot}")
    x.key(window, "Escape")
    status, err = finish(proc)
    sys.stderr.write(err)
    print(f"Dismissed with Escape; plorvik exited with status {status}.")
sys.exit(status)
