# SPDX-License-Identifier: MIT
"""The end of every resource check: each difference found, then one line for the whole."""


def verdict(failures, subject, as_expected):
    """Prints `failures` and a summary for `subject`, or `as_expected` when there are none;
    returns the check's exit status."""
    for failure in failures:
        print(f"FAIL {failure}")
    if failures:
        print(f"{subject}: {len(failures)} difference(s)")
        return 1
    print(as_expected)
    return 0
