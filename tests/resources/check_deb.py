#!/usr/bin/python3
"""Builds plorvik's Debian package from a built Linux tree into a temporary folder, then
checks its files (dpkg-deb -c) and control fields (dpkg-deb -f). Prints every difference it
finds, then exits 1 if there was any.

    /usr/bin/python3 tests/resources/check_deb.py build/linux [--cpack cpack] [--version 1.0.0]
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

# Each file the package must hold, and whether it must be executable.
EXPECTED_FILES = {
    "./usr/bin/plorvik": True,
    "./usr/share/applications/plorvik.desktop": False,
    "./usr/share/icons/hicolor/16x16/apps/plorvik.png": False,
    "./usr/share/icons/hicolor/32x32/apps/plorvik.png": False,
    "./usr/share/icons/hicolor/48x48/apps/plorvik.png": False,
    "./usr/share/icons/hicolor/scalable/apps/plorvik.svg": False,
}


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def check_contents(deb, failures):
    # dpkg-deb -c prints tar's listing: mode, owner, size, date, time, path.
    listing = {}
    for line in run(["dpkg-deb", "-c", deb]).splitlines():
        fields = line.split(None, 5)
        if len(fields) == 6:
            listing[fields[5].split(" -> ")[0]] = (fields[0], fields[1])
    for path, executable in EXPECTED_FILES.items():
        if path not in listing:
            failures.append(f"contents: no {path}")
            continue
        mode, owner = listing[path]
        if not mode.startswith("-"):
            failures.append(f"contents: {path} is not a plain file ({mode})")
        if executable and mode[3] != "x":
            failures.append(f"contents: {path} is not executable ({mode})")
        if owner != "root/root":
            failures.append(f"contents: {path} belongs to {owner}, should be root/root")
    for path in listing:
        if not path.startswith("./usr/"):
            failures.append(f"contents: {path} is outside /usr")


def check_fields(deb, version, failures):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Maintainer", "Section", "Depends",
                 "Description"):
        fields[name] = run(["dpkg-deb", "-f", deb, name]).strip()

    architecture = run(["dpkg", "--print-architecture"]).strip()
    for name, expected in (("Package", "plorvik"), ("Version", version),
                           ("Architecture", architecture), ("Maintainer", "plorvik developers"),
                           ("Section", "science")):
        if fields[name] != expected:
            failures.append(f"control {name}: is {fields[name]!r}, should be {expected!r}")

    # Depends is computed by dpkg-shlibdeps from the program's libraries: GTK 3 and the C++
    # run-time must be there, each with a version bound.
    depends = {re.split(r"[\s(]", d.strip(), maxsplit=1)[0]: d.strip()
               for d in fields["Depends"].split(",") if d.strip()}
    for package in ("libgtk-3-0", "libc6", "libstdc++6"):
        if package not in depends:
            failures.append(f"control Depends: {fields['Depends']!r} lacks {package}")
        elif "(>=" not in depends[package]:
            failures.append(f"control Depends: {depends[package]!r} has no version bound")

    summary = fields["Description"].splitlines()[0] if fields["Description"] else ""
    if not summary or len(fields["Description"].splitlines()) < 2:
        failures.append(f"control Description: {fields['Description']!r} lacks a summary line "
                        "and a longer text")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--version", default="1.0.0")
    args = parser.parse_args()

    failures = []
    with tempfile.TemporaryDirectory(prefix="plorvik-deb-") as out:
        try:
            run([args.cpack, "-G", "DEB", "--config",
                 os.path.join(args.build_dir, "CPackConfig.cmake"), "-B", out])
        except subprocess.CalledProcessError as error:
            print(f"FAIL cpack -G DEB exited {error.returncode}:\n{error.stdout}{error.stderr}")
            return 1
        debs = glob.glob(os.path.join(out, "*.deb"))
        if len(debs) != 1:
            print(f"FAIL cpack made {len(debs)} .deb files, should make 1: {debs}")
            return 1
        deb = debs[0]
        expected_name = f"plorvik_{args.version}_{run(['dpkg', '--print-architecture']).strip()}.deb"
        if os.path.basename(deb) != expected_name:
            failures.append(f"file name: is {os.path.basename(deb)!r}, should be {expected_name!r}")
        check_contents(deb, failures)
        check_fields(deb, args.version, failures)

    for failure in failures:
        print(f"FAIL {failure}")
    if failures:
        print(f"Debian package: {len(failures)} difference(s)")
        return 1
    print("Debian package: files and control fields as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
