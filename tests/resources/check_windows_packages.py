#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs cpack in a built Windows tree, as a user would, and checks what it gives: the zip
(plorvik.exe stripped, LICENSE.txt and README.txt, with Windows' line ends) and the MSI
installer (summary, product properties, folders, shortcut, and the same plorvik.exe).
Prints every difference it finds, then exits 1 if there was any. The packages stay in the
build folder, for the installer test under wine.

    /usr/bin/python3 tests/resources/check_windows_packages.py build/windows --cpack cpack \\
        --system win64 --machine 0x8664 --msi-platform x64 --license LICENSE [--version 1.0.0]
"""
import argparse
import io
import os
import subprocess
import sys
import tempfile
import zipfile

import pefile

from verdict import verdict

# The .msi's folder for the program, and its summary's platform, by platform.
PROGRAM_FILES = {"x64": "ProgramFiles64Folder", "x86": "ProgramFilesFolder"}
TEMPLATE_PLATFORM = {"x64": "x64", "x86": "Intel"}
# Far above the 450 KB of a stripped plorvik.exe and far below the 3.5 MB with debug information.
MAX_EXE_BYTES = 1_000_000


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def section_names(pe, data):
    """Section names, the long ones ("/4": offset 4 in the COFF string table, which follows
    the symbols; i686's .eh_frame is one) looked up."""
    strings = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and pe.FILE_HEADER.PointerToSymbolTable:
            start = strings + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("ascii", "replace")
        names.append(name)
    return names


def check_exe(data, machine, what, failures):
    pe = pefile.PE(data=data)
    if pe.FILE_HEADER.Machine != machine:
        failures.append(f"{what}: machine {pe.FILE_HEADER.Machine:#x}, should be {machine:#x}")
    debug = [name for name in section_names(pe, data) if name.startswith(".debug")]
    if debug or pe.FILE_HEADER.NumberOfSymbols:
        failures.append(f"{what}: not stripped (sections {debug}, {pe.FILE_HEADER.NumberOfSymbols} symbols)")
    if len(data) > MAX_EXE_BYTES:
        failures.append(f"{what}: {len(data)} bytes, more than a stripped plorvik.exe")


def sections(data):
    """What a program is, less the link time stamp that strip writes anew for each package."""
    return [(s.Name, s.get_data()) for s in pefile.PE(data=data).sections]


def check_zip(path, top, machine, version, license_text, failures):
    with zipfile.ZipFile(path) as z:
        names = sorted(i.filename for i in z.infolist() if not i.is_dir())
        expected = sorted(f"{top}/{n}" for n in ("plorvik.exe", "LICENSE.txt", "README.txt"))
        if names != expected:
            failures.append(f"zip: holds {names}, should hold {expected}")
            return None
        exe = z.read(f"{top}/plorvik.exe")
        check_exe(exe, machine, "zip's plorvik.exe", failures)
        for name in ("LICENSE.txt", "README.txt"):
            text = z.read(f"{top}/{name}")
            if b"\n" in text.replace(b"\r\n", b""):
                failures.append(f"zip: {name} has a line that does not end in CR LF")
        if z.read(f"{top}/LICENSE.txt").decode().replace("\r\n", "\n") != license_text:
            failures.append("zip: LICENSE.txt is not the project's LICENSE")
        if f"plorvik {version}" not in z.read(f"{top}/README.txt").decode():
            failures.append(f"zip: README.txt does not name plorvik {version}")
        return exe


def table(msi, name):
    """The rows of one MSI table, as dicts, from msiinfo export's tab-separated text."""
    lines = run(["msiinfo", "export", msi, name]).replace("\r\n", "\n").split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def check_msi(msi, platform, version, exe, failures):
    summary = dict(line.split(": ", 1) for line in run(["msiinfo", "suminfo", msi]).splitlines() if ": " in line)
    template = f"{TEMPLATE_PLATFORM[platform]};1033"
    if summary.get("Template") != template:
        failures.append(f"msi: summary Template {summary.get('Template')!r}, should be {template!r}")

    properties = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    for name, value in (("ProductName", "plorvik"), ("ProductVersion", version), ("ALLUSERS", "1"),
                        ("Manufacturer", "the plorvik developers"), ("ARPPRODUCTICON", "plorvik.ico")):
        if properties.get(name) != value:
            failures.append(f"msi: property {name} is {properties.get(name)!r}, should be {value!r}")
    if "MIT License" not in properties.get("ARPCOMMENTS", ""):
        failures.append("msi: Apps & features comments do not name the licence")

    directories = {row["Directory"]: row for row in table(msi, "Directory")}
    install = directories.get("INSTALLDIR", {})
    if (install.get("Directory_Parent"), install.get("DefaultDir")) != (PROGRAM_FILES[platform], "plorvik"):
        failures.append(f"msi: INSTALLDIR is {install}, should be plorvik in {PROGRAM_FILES[platform]}")

    shortcuts = table(msi, "Shortcut")
    wanted = [("ProgramMenuFolder", "plorvik", "[INSTALLDIR]plorvik.exe", "plorvik.ico")]
    got = [(s["Directory_"], s["Name"], s["Target"], s["Icon_"]) for s in shortcuts]
    if got != wanted:
        failures.append(f"msi: shortcuts {got}, should be {wanted}")

    with tempfile.TemporaryDirectory() as out:
        run(["msiextract", "-C", out, msi])
        found = [os.path.join(d, f) for d, _, files in os.walk(out) for f in files]
        # msiextract lays the files out under INSTALLDIR's name, with or without the
        # Program Files folder above it.
        names = sorted(os.path.relpath(p, out) for p in found)
        expected = sorted(os.path.join("plorvik", n) for n in ("plorvik.exe", "LICENSE.txt", "README.txt"))
        if sorted(os.path.relpath(p, os.path.dirname(os.path.dirname(p))) for p in found) != expected:
            failures.append(f"msi: installs {names}, should install {expected}")
        elif exe is not None:
            with open(next(p for p in found if p.endswith("plorvik.exe")), "rb") as f:
                if sections(f.read()) != sections(exe):
                    failures.append("msi: its plorvik.exe is not the zip's")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--system", required=True, help="win64 or win32")
    parser.add_argument("--machine", required=True, help="the PE machine: 0x8664 or 0x14c")
    parser.add_argument("--msi-platform", required=True, help="x64 or x86")
    parser.add_argument("--license", required=True, help="the project's LICENSE file")
    parser.add_argument("--version", default="1.0.0")
    args = parser.parse_args()

    name = f"plorvik-{args.version}-{args.system}"
    for suffix in (".zip", ".msi"):
        if os.path.exists(os.path.join(args.build, name + suffix)):
            os.remove(os.path.join(args.build, name + suffix))
    run([args.cpack], cwd=args.build)
    with open(args.license) as f:
        license_text = f.read()

    failures = []
    zip_path, msi_path = (os.path.join(args.build, name + s) for s in (".zip", ".msi"))
    exe = None
    if os.path.exists(zip_path):
        exe = check_zip(zip_path, name, int(args.machine, 0), args.version, license_text, failures)
    else:
        failures.append(f"cpack made no {zip_path}")
    if os.path.exists(msi_path):
        check_msi(msi_path, args.msi_platform, args.version, exe, failures)
    else:
        failures.append(f"cpack made no {msi_path}")

    return verdict(failures, name, f"{name}.zip and {name}.msi as expected")


if __name__ == "__main__":
    sys.exit(main())
