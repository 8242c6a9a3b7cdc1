#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Builds plorvik's Debian packages as a packager does (preset deb, in a temporary folder),
then checks them: the library's two packages' files, shlibs, trigger and dependencies; and
the program's package: its files (dpkg-deb -c) and control fields (dpkg-deb -f); lintian; the
AppStream metainfo (appstreamcli); the manual page (man); the copyright file against
LICENSE; the changelog; and that the Maintainer is set at configure time. Prints every
difference it finds, then exits 1 if there was any.

    /usr/bin/python3 tests/resources/check_deb.py SOURCE_DIR [--cmake cmake] [--version 1.0.0]
"""
import argparse
import glob
import gzip
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from verdict import verdict

# Each file the package must hold, and whether it must be executable.
EXPECTED_FILES = {
    "./usr/bin/plorvik": True,
    "./usr/share/applications/invalid.plorvik.plorvik.desktop": False,
    "./usr/share/metainfo/invalid.plorvik.plorvik.metainfo.xml": False,
    "./usr/share/man/man1/plorvik.1.gz": False,
    "./usr/share/doc/plorvik/copyright": False,
    "./usr/share/doc/plorvik/changelog.gz": False,
    "./usr/share/icons/hicolor/16x16/apps/plorvik.png": False,
    "./usr/share/icons/hicolor/32x32/apps/plorvik.png": False,
    "./usr/share/icons/hicolor/48x48/apps/plorvik.png": False,
    "./usr/share/icons/hicolor/scalable/apps/plorvik.svg": False,
}

# The library's packages: what each must hold (a symbolic link's target after "->").
LIBRARY_FILES = {
    "libplorvik1": ["./usr/lib/{triplet}/libplorvik.so.1.0.0", "./usr/lib/{triplet}/libplorvik.so.1 -> libplorvik.so.1.0.0",
                    "./usr/share/doc/libplorvik1/copyright", "./usr/share/doc/libplorvik1/changelog.gz",
                    *(f"./usr/share/locale/{language}/LC_MESSAGES/plorvik.mo" for language in ("de", "es", "fr", "it", "nl"))],
    "libplorvik-dev": ["./usr/include/plorvik/graph_popup.h", "./usr/include/plorvik/graph_popup.hpp",
                       "./usr/lib/{triplet}/libplorvik.a", "./usr/lib/{triplet}/libplorvik.so -> libplorvik.so.1",
                       "./usr/lib/{triplet}/pkgconfig/plorvik.pc", "./usr/lib/{triplet}/cmake/plorvik/plorvikConfig.cmake",
                       "./usr/lib/{triplet}/cmake/plorvik/plorvikConfigVersion.cmake",
                       "./usr/share/doc/libplorvik-dev/copyright", "./usr/share/doc/libplorvik-dev/changelog.gz"],
}

# lintian tags at warning or error that the packages may carry, each with its reason. Any
# other error or warning fails the test. Informational tags may stay, except hardening ones.
LINTIAN_ALLOWED = {
    "maintscript-calls-ldconfig": "CPack 3.25 writes ldconfig into a shared library's postinst and postrm "
                                  "and has no switch against it; the package's ldconfig trigger makes them redundant",
}

# What a packager would set, to see that the Maintainer field and the changelog take it.
PACKAGER = "A Packager <packager@example.org>"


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


def check_fields(deb, version, maintainer, failures):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Maintainer", "Section", "Depends",
                 "Description"):
        fields[name] = run(["dpkg-deb", "-f", deb, name]).strip()

    architecture = run(["dpkg", "--print-architecture"]).strip()
    for name, expected in (("Package", "plorvik"), ("Version", version),
                           ("Architecture", architecture), ("Section", "science")):
        if fields[name] != expected:
            failures.append(f"control {name}: is {fields[name]!r}, should be {expected!r}")

    if maintainer is None:
        # The default is plainly a placeholder, in the reserved .invalid domain.
        if not re.fullmatch(r"[^<>]+ <[^<>@ ]+@[^<>@ ]+\.invalid>", fields["Maintainer"]):
            failures.append(f"control Maintainer: {fields['Maintainer']!r} is not a placeholder "
                            "\"Name <address@....invalid>\"")
    elif fields["Maintainer"] != maintainer:
        failures.append(f"control Maintainer: is {fields['Maintainer']!r}, should be {maintainer!r}")

    # Depends is computed by dpkg-shlibdeps from the program's libraries: GTK 3 and the C++
    # run-time must be there, each with a version bound.
    depends = {re.split(r"[\s(]", d.strip(), maxsplit=1)[0]: d.strip()
               for d in fields["Depends"].split(",") if d.strip()}
    # The catalogues of the program's texts come with the library's package, of this version.
    if depends.get("libplorvik1") != f"libplorvik1 (= {version})":
        failures.append(f"control Depends: {fields['Depends']!r} lacks libplorvik1 (= {version})")
    for package in ("libgtk-3-0", "libc6", "libstdc++6"):
        if package not in depends:
            failures.append(f"control Depends: {fields['Depends']!r} lacks {package}")
        elif "(>=" not in depends[package]:
            failures.append(f"control Depends: {depends[package]!r} has no version bound")

    summary = fields["Description"].splitlines()[0] if fields["Description"] else ""
    if not summary or len(fields["Description"].splitlines()) < 2:
        failures.append(f"control Description: {fields['Description']!r} lacks a summary line "
                        "and a longer text")
    return fields


def check_lintian(debs, failures):
    result = subprocess.run(["lintian", "--pedantic", "--display-info", "--no-tag-display-limit", *debs],
                            capture_output=True, text=True)
    if result.returncode not in (0, 1):  # 1: it found errors, listed below
        failures.append(f"lintian exited {result.returncode}: {result.stderr.strip()}")
    for line in result.stdout.splitlines():
        match = re.match(r"([EWIPX]): \S+: (\S+)", line)
        if not match:
            continue
        severity, tag = match.groups()
        if tag.startswith("hardening-"):
            failures.append(f"lintian: {line} (the package build must use dpkg-buildflags' hardening)")
        elif severity in "EW" and tag not in LINTIAN_ALLOWED:
            failures.append(f"lintian: {line}")


def check_manual_page(root, failures):
    page = os.path.join(root, "usr/share/man/man1/plorvik.1.gz")
    result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                            env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
    if result.returncode != 0 or result.stderr:
        failures.append(f"man --warnings -l: exited {result.returncode}: {result.stderr.strip()}")
    text = re.sub(r".\x08", "", result.stdout)
    for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "EXIT STATUS", "FILES"):
        if not re.search(rf"^{heading}$", text, re.M):
            failures.append(f"manual page: no {heading} section")
    exits = text.partition("EXIT STATUS")[2]
    for status in ("0", "1", "255"):
        if not re.search(rf"^\s+{status}\s+\S", exits, re.M):
            failures.append(f"manual page: exit status {status} is not described")


def check_metainfo(root, failures):
    paths = glob.glob(os.path.join(root, "usr/share/metainfo/*.metainfo.xml"))
    if len(paths) != 1:
        failures.append(f"metainfo: {len(paths)} files, should be 1")
        return
    path = paths[0]
    result = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", "--no-color", path],
                            capture_output=True, text=True)
    reports = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    if result.returncode != 0 or reports:
        failures.append(f"appstreamcli validate: exited {result.returncode}: {' | '.join(reports)}")
    # The id names the desktop entry, as software centres match them.
    component = ElementTree.parse(path).getroot()
    component_id = component.findtext("id")
    desktop = f"{component_id}.desktop"
    if os.path.basename(path) != f"{component_id}.metainfo.xml":
        failures.append(f"metainfo: {os.path.basename(path)} is not named after its id {component_id!r}")
    if not os.path.isfile(os.path.join(root, "usr/share/applications", desktop)):
        failures.append(f"metainfo: the package has no desktop entry {desktop} for id {component_id!r}")
    if component.findtext("launchable") != desktop:
        failures.append(f"metainfo: launchable is {component.findtext('launchable')!r}, should be {desktop!r}")
    if component.findtext("project_license") != "MIT":
        failures.append(f"metainfo: project_license is {component.findtext('project_license')!r}")


def words(text):
    return " ".join(text.replace(" .\n", "\n").split())


def check_copyright(root, source, failures):
    with open(os.path.join(root, "usr/share/doc/plorvik/copyright")) as f:
        copyright_file = f.read()
    with open(os.path.join(source, "LICENSE")) as f:
        licence = f.read()
    if not copyright_file.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
        failures.append("copyright: not in the machine-readable format (no Format: line first)")
    # The licence's text in the copyright file is LICENSE's, word for word.
    paragraphs = copyright_file.split("\n\n")
    body = next((p.partition("\n")[2] for p in paragraphs if p.startswith("License: Expat\n")), "")
    if words(body) != words(licence[licence.index("Permission"):]):
        failures.append("copyright: its License: Expat text differs from LICENSE")
    holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
    if f"Copyright: {holder}" not in copyright_file:
        failures.append(f"copyright: no 'Copyright: {holder}' as in LICENSE")


def check_changelog(root, version, maintainer, failures):
    with gzip.open(os.path.join(root, "usr/share/doc/plorvik/changelog.gz"), "rt") as f:
        lines = f.read().splitlines()
    if not lines or not lines[0].startswith(f"plorvik ({version}) "):
        failures.append(f"changelog: first line {lines[:1]!r} is not this version's entry")
    trailers = [line for line in lines if line.startswith(" -- ")]
    if not trailers or not trailers[0].startswith(f" -- {maintainer}  "):
        failures.append(f"changelog: entry is signed {trailers[:1]!r}, should be by {maintainer!r}")


def build_package(cmake, build, out, *definitions):
    run([cmake, build, *definitions])
    run([cmake, "--build", build])
    for old in glob.glob(os.path.join(out, "*.deb")):
        os.remove(old)
    run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
    debs = {os.path.basename(d).split("_")[0]: d for d in glob.glob(os.path.join(out, "*.deb"))}
    if sorted(debs) != ["libplorvik-dev", "libplorvik1", "plorvik"]:
        raise RuntimeError(f"cpack made {sorted(debs)}, should make plorvik, libplorvik1 and libplorvik-dev")
    return debs


def check_library_packages(debs, version, failures):
    triplet = run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).strip()
    for package, files in LIBRARY_FILES.items():
        listing = set()
        for line in run(["dpkg-deb", "-c", debs[package]]).splitlines():
            fields = line.split(None, 5)
            if len(fields) == 6:
                listing.add(fields[5])
        for path in files:
            if path.format(triplet=triplet) not in listing:
                failures.append(f"{package}: no {path.format(triplet=triplet)}")
        for path in listing:
            if not path.startswith("./usr/"):
                failures.append(f"{package}: {path} is outside /usr")
    shlibs = subprocess.run(["dpkg-deb", "--info", debs["libplorvik1"], "shlibs"], capture_output=True, text=True).stdout
    if shlibs.strip() != f"libplorvik 1 libplorvik1 (>= {version})":
        failures.append(f"libplorvik1 shlibs: {shlibs.strip()!r}")
    triggers = subprocess.run(["dpkg-deb", "--info", debs["libplorvik1"], "triggers"], capture_output=True, text=True).stdout
    if triggers.strip() != "activate-noawait ldconfig":
        failures.append(f"libplorvik1 triggers: {triggers.strip()!r}")
    depends = run(["dpkg-deb", "-f", debs["libplorvik-dev"], "Depends"]).strip()
    if f"libplorvik1 (= {version})" not in depends:
        failures.append(f"libplorvik-dev Depends: {depends!r} lacks libplorvik1 (= {version})")
    for package, section in (("libplorvik1", "libs"), ("libplorvik-dev", "libdevel")):
        if run(["dpkg-deb", "-f", debs[package], "Section"]).strip() != section:
            failures.append(f"{package}: Section is not {section}")


def extract(deb, root):
    run(["dpkg-deb", "-x", deb, root])
    return root


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source_dir")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--version", default="1.0.0")
    args = parser.parse_args()
    source = os.path.abspath(args.source_dir)

    failures = []
    with tempfile.TemporaryDirectory(prefix="plorvik-deb-") as tmp:
        build, out = os.path.join(tmp, "build"), os.path.join(tmp, "out")
        try:
            run([args.cmake, "-S", source, "--preset", "deb", "-B", build])
            debs = build_package(args.cmake, build, out)
            deb = debs["plorvik"]
        except (subprocess.CalledProcessError, RuntimeError) as error:
            print(f"FAIL building the package: {error}\n{getattr(error, 'stdout', '')}{getattr(error, 'stderr', '')}")
            return 1
        expected_name = f"plorvik_{args.version}_{run(['dpkg', '--print-architecture']).strip()}.deb"
        if os.path.basename(deb) != expected_name:
            failures.append(f"file name: is {os.path.basename(deb)!r}, should be {expected_name!r}")
        check_contents(deb, failures)
        fields = check_fields(deb, args.version, None, failures)
        check_lintian(debs.values(), failures)
        check_library_packages(debs, args.version, failures)
        root = extract(deb, os.path.join(tmp, "root"))
        check_manual_page(root, failures)
        check_metainfo(root, failures)
        check_copyright(root, source, failures)
        check_changelog(root, args.version, fields["Maintainer"], failures)

        # A packager's own Maintainer, set at configure time, is in the control file and
        # signs the changelog; one that is not "Name <address>" stops the configure.
        deb = build_package(args.cmake, build, out, f"-DPLORVIK_MAINTAINER={PACKAGER}")["plorvik"]
        check_fields(deb, args.version, PACKAGER, failures)
        check_changelog(extract(deb, os.path.join(tmp, "packager")), args.version, PACKAGER, failures)
        # Flags from dpkg-buildflags that would change floating-point code stop the configure
        # rather than reach the compiler: the samples must stay bit-exact.
        for flags in ("-ffast-math", "-O2 -ffp-contract=fast", "-Ofast"):
            result = subprocess.run([args.cmake, build], capture_output=True, text=True,
                                    env=dict(os.environ, DEB_CXXFLAGS_APPEND=flags))
            if result.returncode == 0 or "floating-point" not in result.stderr:
                failures.append(f"configure: DEB_CXXFLAGS_APPEND={flags!r} was taken")
        for bad in ("plorvik developers", "<packager@example.org>", "A Packager packager@example.org"):
            result = subprocess.run([args.cmake, build, f"-DPLORVIK_MAINTAINER={bad}"],
                                    capture_output=True, text=True)
            if result.returncode == 0 or "must read" not in result.stderr:
                failures.append(f"configure: PLORVIK_MAINTAINER={bad!r} was taken")

    return verdict(failures, "Debian package",
                   "Debian package: files, control fields, lintian, metainfo, manual page, copyright "
                   "and changelog as expected")


if __name__ == "__main__":
    sys.exit(main())
