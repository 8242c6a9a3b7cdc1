#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs cpack in a built Windows tree, as a user would, and checks what it gives: the zip
(plorvik.exe stripped and signed, LICENSE.txt and README.txt, with Windows' line ends) and
the MSI installer (signed; summary, product properties, upgrade rule, folders, shortcut,
its 16-256 px icon, the same plorvik.exe with its version, the folder kept for an upgrade),
the setup program (signed, its version block) and SHA256SUMS (each package's, no other
line). Every Authenticode signature
is verified with osslsigncode against the build's test certificate (--ca; without it, the
system's certificate authorities), and a copy with one byte changed must fail.
Prints every difference it finds, then exits 1 if there was any. The packages stay in the
build folder, for the installer test under wine.

    /usr/bin/python3 tests/resources/check_windows_packages.py build/windows --cpack cpack \\
        --system win64 --machine 0x8664 --msi-platform x64 --license LICENSE [--version 1.0.0] \\
        [--osslsigncode osslsigncode] [--ca build/windows/signing/test-certificate.pem]
"""
import argparse
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

import pefile

from verdict import verdict

# The .msi's folder for the program, its summary's platform, and the name a user sees in
# Apps & features and the Start menu, by platform.
PROGRAM_FILES = {"x64": "ProgramFiles64Folder", "x86": "ProgramFilesFolder"}
TEMPLATE_PLATFORM = {"x64": "x64", "x86": "Intel"}
DISPLAY_NAME = {"x64": "plorvik (64-bit)", "x86": "plorvik (32-bit)"}
PUBLISHER = "plorvik developers"
# Far above a stripped plorvik.exe and far below one with its debug information.
MAX_EXE_BYTES = 1_500_000
# The installer's icon: every size, in 32-bit colour.
SHELL_ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 96, 128, 256]
# Upgrade table attributes.
ONLY_DETECT, MIN_INCLUSIVE, MAX_INCLUSIVE = 2, 256, 512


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


def verify_signature(osslsigncode, ca, path, what, failures):
    """osslsigncode verify: a SHA-256 Authenticode signature that checks out against `ca`."""
    command = [osslsigncode, "verify", "-in", path] + (["-CAfile", ca] if ca else [])
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0 or "Signature verification: ok" not in result.stdout:
        lines = [line.strip() for line in (result.stdout + result.stderr).splitlines()
                 if "fail" in line.lower() or "error" in line.lower() or "mismatch" in line.lower()]
        failures.append(f"{what}: signature does not verify ({'; '.join(lines[:3]) or result.returncode})")
    elif "SHA256" not in result.stdout.split("Signer's certificate")[0]:
        failures.append(f"{what}: signed, but not with a SHA-256 digest")


def tampered_copy(path, out, offset):
    shutil.copyfile(path, out)
    with open(out, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)
        f.seek(offset)
        f.write(bytes([byte[0] ^ 0x01]))
    return out


def check_tampering_fails(osslsigncode, ca, path, offset, what, failures):
    """A copy with the byte at `offset` (inside signed content) changed must not verify."""
    with tempfile.TemporaryDirectory() as folder:
        copy = tampered_copy(path, os.path.join(folder, os.path.basename(path)), offset)
        command = [osslsigncode, "verify", "-in", copy] + (["-CAfile", ca] if ca else [])
        if subprocess.run(command, capture_output=True).returncode == 0:
            failures.append(f"{what}: a copy with byte {offset} changed still verifies")


def exe_code_offset(data):
    """An offset in the file inside the first section's contents, which the signature hashes."""
    return pefile.PE(data=data).sections[0].PointerToRawData + 64


def sections(data):
    """What a program is, less the link time stamp that strip writes anew for each package."""
    return [(s.Name, s.get_data()) for s in pefile.PE(data=data).sections]


def check_zip(path, top, machine, version, license_text, signing, failures):
    with zipfile.ZipFile(path) as z:
        names = sorted(i.filename for i in z.infolist() if not i.is_dir())
        expected = sorted(f"{top}/{n}" for n in ("plorvik.exe", "LICENSE.txt", "README.txt"))
        if names != expected:
            failures.append(f"zip: holds {names}, should hold {expected}")
            return None
        exe = z.read(f"{top}/plorvik.exe")
        check_exe(exe, machine, "zip's plorvik.exe", failures)
        with tempfile.TemporaryDirectory() as folder:
            extracted = os.path.join(folder, "plorvik.exe")
            with open(extracted, "wb") as f:
                f.write(exe)
            verify_signature(*signing, extracted, "zip's plorvik.exe", failures)
            check_tampering_fails(*signing, extracted, exe_code_offset(exe), "zip's plorvik.exe", failures)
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
    # In a folder of its own: a table with binary columns (Icon) is exported with its
    # streams, as files in a folder named after the table.
    with tempfile.TemporaryDirectory() as folder:
        text = run(["msiinfo", "export", os.path.abspath(msi), name], cwd=folder)
    lines = text.replace("\r\n", "\n").split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def version_tuple(text):
    return tuple(int(part) for part in text.split(".")) if text else None


def check_upgrade_rule(msi, version, failures):
    """An installed build of this version or older is replaced (a rebuild of the same version
    too, which would otherwise install beside it); a newer one is only detected, and the
    launch condition on it refuses the install."""
    this = version_tuple(version)
    replaces, refuses = [], []
    for row in table(msi, "Upgrade"):
        low, high = version_tuple(row["VersionMin"]), version_tuple(row["VersionMax"])
        attributes = int(row["Attributes"] or 0)
        above_low = low is None or this > low or (this == low and attributes & MIN_INCLUSIVE)
        below_high = high is None or this < high or (this == high and attributes & MAX_INCLUSIVE)
        if not attributes & ONLY_DETECT and above_low and below_high:
            replaces.append(row)
        if attributes & ONLY_DETECT and low is not None and low > this:
            refuses.append(row["ActionProperty"])
    if not replaces:
        failures.append(f"msi: no upgrade rule replaces an installed build of {version}")
    conditions = [row["Condition"] for row in table(msi, "LaunchCondition")]
    if not refuses or not any(f"NOT {p}" in c for p in refuses for c in conditions):
        failures.append(f"msi: nothing refuses to install over a newer version (conditions {conditions})")


def check_shell_icon(msi, failures):
    """The shortcut's and Apps & features' icon: every size from 16 to 256 px, 32-bit colour
    (256 px as PNG, the others as bitmaps)."""
    icons = table(msi, "Icon")
    if [row["Name"] for row in icons] != ["plorvik.ico"]:
        failures.append(f"msi: icons {[row['Name'] for row in icons]}, should be ['plorvik.ico']")
        return
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "plorvik.ico")
        with open(path, "wb") as f:
            f.write(subprocess.run(["msiinfo", "extract", msi, "Icon.plorvik.ico"], check=True,
                                   capture_output=True).stdout)
        with open(path, "rb") as f:
            blob = f.read()
    _, kind, count = struct.unpack_from("<HHH", blob)
    sizes = []
    for i in range(count):
        w, h, _, _, _, bits, length, offset = struct.unpack_from("<BBBBHHII", blob, 6 + 16 * i)
        size, image = w or 256, blob[offset:offset + length]
        sizes.append(size)
        if image.startswith(b"\x89PNG"):
            width, height, depth, colour_type = struct.unpack_from(">IIBB", image, 16)
            good = (width, height, depth, colour_type) == (size, size, 8, 6)  # 8-bit RGBA
        else:
            _, width, height, _, depth = struct.unpack_from("<IiiHH", image)
            good = (width, height, depth) == (size, 2 * size, 32)
        if bits != 32 or not good or (w, h) != (size % 256, size % 256):
            failures.append(f"msi: icon image {i} ({size} px) is not a {size} px image in 32-bit colour")
    if kind != 1 or sorted(sizes) != SHELL_ICON_SIZES:
        failures.append(f"msi: icon sizes {sorted(sizes)}, should be {SHELL_ICON_SIZES}")


def check_msi(msi, platform, version, exe, signing, failures):
    summary = dict(line.split(": ", 1) for line in run(["msiinfo", "suminfo", msi]).splitlines() if ": " in line)
    template = f"{TEMPLATE_PLATFORM[platform]};1033"
    if summary.get("Template") != template:
        failures.append(f"msi: summary Template {summary.get('Template')!r}, should be {template!r}")

    properties = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    for name, value in (("ProductName", DISPLAY_NAME[platform]), ("ProductVersion", version), ("ALLUSERS", "1"),
                        ("Manufacturer", PUBLISHER), ("ARPCONTACT", PUBLISHER), ("ARPPRODUCTICON", "plorvik.ico")):
        if properties.get(name) != value:
            failures.append(f"msi: property {name} is {properties.get(name)!r}, should be {value!r}")
    for name in ("ARPHELPLINK", "ARPURLINFOABOUT"):
        if not properties.get(name, "").startswith("https://"):
            failures.append(f"msi: property {name} is {properties.get(name)!r}, should be the project's page")
    # The folder the program went to, written to the registry and read back by the next install.
    key = f"Software\\plorvik developers\\{DISPLAY_NAME[platform]}"
    written = sorted((r["Root"], r["Key"], r["Name"], r["Value"], r["Component_"]) for r in table(msi, "Registry"))
    # And the size Apps & features shows, in KiB, written once RegisterProduct has made the entry.
    arp = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\[ProductCode]"
    sizes = [int(w[3][1:]) for w in written if w[:3] == ("2", arp, "EstimatedSize") and w[3][1:].isdigit()]
    expected_rows = [("2", arp, "EstimatedSize", f"#{sizes[0] if sizes else '?'}", "Program"),
                     ("2", key, "InstallLocation", "[INSTALLDIR]", "Program")]
    if written != sorted(expected_rows) or not 300 <= sizes[0] <= 2000:
        failures.append(f"msi: registry values {written}, should keep [INSTALLDIR] in HKLM\\{key} and "
                        f"the size in KiB in the Apps & features entry")
    sequence = {r["Action"]: int(r["Sequence"]) for r in table(msi, "InstallExecuteSequence")}
    if not sequence.get("RegisterProduct", 0) < sequence.get("WriteRegistryValues", 0) < sequence.get("InstallFinalize", 0):
        failures.append(f"msi: WriteRegistryValues at {sequence.get('WriteRegistryValues')}, should come after "
                        f"RegisterProduct ({sequence.get('RegisterProduct')})")
    searched = [(r["Property"], r["Signature_"]) for r in table(msi, "AppSearch")]
    locators = {r["Signature_"]: (r["Root"], r["Key"], r["Name"], r["Type"]) for r in table(msi, "RegLocator")}
    # Type 2 raw, plus 16 for the 64-bit registry.
    locator_type = "18" if platform == "x64" else "2"
    if len(searched) != 1 or searched[0][0] != "INSTALLDIR" or \
            locators.get(searched[0][1]) != ("2", key, "InstallLocation", locator_type):
        failures.append(f"msi: searches {searched} {locators}, should read INSTALLDIR back from HKLM\\{key}")
    if "MIT License" not in properties.get("ARPCOMMENTS", ""):
        failures.append("msi: Apps & features comments do not name the licence")

    directories = {row["Directory"]: row for row in table(msi, "Directory")}
    install = directories.get("INSTALLDIR", {})
    if (install.get("Directory_Parent"), install.get("DefaultDir")) != (PROGRAM_FILES[platform], "plorvik"):
        failures.append(f"msi: INSTALLDIR is {install}, should be plorvik in {PROGRAM_FILES[platform]}")

    shortcuts = table(msi, "Shortcut")
    wanted = [("ProgramMenuFolder", DISPLAY_NAME[platform], "[INSTALLDIR]plorvik.exe", "plorvik.ico")]
    got = [(s["Directory_"], s["Name"], s["Target"], s["Icon_"]) for s in shortcuts]
    if got != wanted:
        failures.append(f"msi: shortcuts {got}, should be {wanted}")

    check_upgrade_rule(msi, version, failures)
    check_shell_icon(msi, failures)
    files = {row["File"]: row for row in table(msi, "File")}
    quad = ".".join((version.split(".") + ["0"] * 4)[:4])
    if files.get("plorvik.exe", {}).get("Version") != quad:
        failures.append(f"msi: File table gives plorvik.exe version {files.get('plorvik.exe', {}).get('Version')!r}, "
                        f"should be {quad!r}")

    verify_signature(*signing, msi, "msi", failures)
    with open(msi, "rb") as f:
        cabinet = f.read().find(b"MSCF")  # the embedded cabinet's stream, which the signature hashes
    if cabinet < 0:
        failures.append("msi: no embedded cabinet")
    else:
        check_tampering_fails(*signing, msi, cabinet + 64, "msi", failures)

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
            installed = next(p for p in found if p.endswith("plorvik.exe"))
            with open(installed, "rb") as f:
                if sections(f.read()) != sections(exe):
                    failures.append("msi: its plorvik.exe is not the zip's")
            verify_signature(*signing, installed, "msi's plorvik.exe", failures)


def check_setup(setup, version, signing, failures):
    """The setup program: a 32-bit NSIS program (on 64-bit Windows too), signed, whose
    version block names this version."""
    with open(setup, "rb") as f:
        data = f.read()
    pe = pefile.PE(data=data)
    if pe.FILE_HEADER.Machine != 0x14C:
        failures.append(f"setup: machine {pe.FILE_HEADER.Machine:#x}, should be 0x14c (NSIS' stub)")
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        for table_ in getattr(info, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table_.entries.items()})
    for key, value in (("ProductVersion", version), ("FileVersion", version), ("CompanyName", PUBLISHER)):
        if strings.get(key) != value:
            failures.append(f"setup: version string {key} is {strings.get(key)!r}, should be {value!r}")
    verify_signature(*signing, setup, "setup", failures)
    check_tampering_fails(*signing, setup, exe_code_offset(data), "setup", failures)


def check_sums(build, packages, failures):
    """SHA256SUMS: one line for each package, its hash the file's, in sha256sum's format."""
    path = os.path.join(build, "SHA256SUMS")
    if not os.path.exists(path):
        failures.append("no SHA256SUMS beside the packages")
        return
    with open(path) as f:
        lines = f.read().splitlines()
    listed = {}
    for line in lines:
        digest, _, name = line.partition("  ")
        listed[name] = digest
    for package in packages:
        name = os.path.basename(package)
        with open(package, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if listed.get(name) != digest:
            failures.append(f"SHA256SUMS gives {name} {listed.get(name)!r}, its SHA-256 is {digest}")
    # The developer zip may be there too, from its own target; nothing else.
    others = [n for n in listed if n not in {os.path.basename(p) for p in packages} and not n.startswith("plorvik-dev-")]
    if others:
        failures.append(f"SHA256SUMS lists {others}, which are no packages of this build")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--system", required=True, help="win64 or win32")
    parser.add_argument("--machine", required=True, help="the PE machine: 0x8664 or 0x14c")
    parser.add_argument("--msi-platform", required=True, help="x64 or x86")
    parser.add_argument("--license", required=True, help="the project's LICENSE file")
    parser.add_argument("--version", default="1.0.0")
    parser.add_argument("--osslsigncode", default="osslsigncode")
    parser.add_argument("--ca", help="the certificate the signatures must verify against (the build's test "
                                     "certificate); without it, the system's certificate authorities")
    args = parser.parse_args()
    signing = (args.osslsigncode, args.ca)

    name = f"plorvik-{args.version}-{args.system}"
    for suffix in (".zip", ".msi", "-setup.exe"):
        if os.path.exists(os.path.join(args.build, name + suffix)):
            os.remove(os.path.join(args.build, name + suffix))
    run([args.cpack], cwd=args.build)
    with open(args.license) as f:
        license_text = f.read()

    failures = []
    zip_path, msi_path = (os.path.join(args.build, name + s) for s in (".zip", ".msi"))
    exe = None
    if os.path.exists(zip_path):
        exe = check_zip(zip_path, name, int(args.machine, 0), args.version, license_text, signing, failures)
    else:
        failures.append(f"cpack made no {zip_path}")
    if os.path.exists(msi_path):
        check_msi(msi_path, args.msi_platform, args.version, exe, signing, failures)
    else:
        failures.append(f"cpack made no {msi_path}")
    setup_path = os.path.join(args.build, name + "-setup.exe")
    if os.path.exists(setup_path):
        check_setup(setup_path, args.version, signing, failures)
    else:
        failures.append(f"cpack made no {setup_path}")
    check_sums(args.build, [p for p in (zip_path, msi_path, setup_path) if os.path.exists(p)], failures)

    return verdict(failures, name, f"{name}.zip, {name}.msi, {name}-setup.exe and SHA256SUMS as expected")


if __name__ == "__main__":
    sys.exit(main())
