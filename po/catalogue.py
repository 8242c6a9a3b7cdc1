#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Our gettext catalogues (po/): the template made from the sources, the translations
checked, and the translations as a C++ table for the Windows back end, which has no gettext.

  catalogue.py template OUT.pot SOURCE...   the template, as xgettext finds our texts
  catalogue.py check PO_DIR SOURCE...       the template up to date, every catalogue complete
  catalogue.py table OUT.cpp LANG.po...     the table (runtime/win32/catalogue.h)
"""
import ast
import os
import re
import subprocess
import sys
import tempfile

# How the sources mark their texts (runtime/plot/text.h). Locations name files only, so
# that the template changes with the texts, not with every line moved above them.
XGETTEXT = ["xgettext", "--language=C++", "--from-code=UTF-8", "--keyword=tr", "--keyword=tr_n:1,2",
            "--keyword=tr_mark", "--add-comments=TRANSLATORS:", "--add-location=file", "--sort-by-file",
            "--package-name=plorvik", "--package-version=1.0.0",
            "--msgid-bugs-address=no-address-yet@plorvik.invalid", "--copyright-holder=the plorvik developers"]


def read_po(path):
    """The catalogue's entries as dicts: msgid, msgid_plural (when plural), msgstr (a list:
    one form, or one per plural form), fuzzy, obsolete; the header is the entry with msgid ''."""
    entries, entry, field = [], None, None

    def new_entry():
        return {"msgstr": [], "fuzzy": False, "obsolete": False}

    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            obsolete = line.startswith("#~")
            if obsolete:
                line = line[2:].strip()
            if not line:
                if entry is not None and "msgid" in entry:
                    entries.append(entry)
                entry, field = None, None
                continue
            if line.startswith("#:"):
                entry = entry if entry is not None else new_entry()
                entry["locations"] = entry.get("locations", "") + " " + line[2:].strip()
                continue
            if line.startswith("#") and not line.startswith("#,"):
                continue
            if entry is None:
                entry = new_entry()
            if line.startswith("#,"):
                entry["fuzzy"] = "fuzzy" in [flag.strip() for flag in line[2:].split(",")]
                continue
            entry["obsolete"] = entry["obsolete"] or obsolete
            if line.startswith('"'):
                if field is None:
                    raise SystemExit(f"{path}:{number}: a string outside any field")
                value = ast.literal_eval(line)
            else:
                keyword, _, rest = line.partition(" ")
                value = ast.literal_eval(rest.strip())
                if keyword in ("msgid", "msgctxt") and entry["msgstr"]:
                    entries.append(entry)  # the next entry with no blank line between
                    entry = new_entry()
                if keyword.startswith("msgstr["):
                    field = ("msgstr", int(keyword[7:-1]))
                elif keyword == "msgstr":
                    field = ("msgstr", 0)
                elif keyword in ("msgid", "msgid_plural", "msgctxt"):
                    field = (keyword, None)
                else:
                    raise SystemExit(f"{path}:{number}: cannot read {line!r}")
                if field[0] != "msgstr":
                    entry.setdefault(field[0], "")
            name, index = field
            if name == "msgstr":
                forms = entry["msgstr"]
                while len(forms) <= index:
                    forms.append("")
                forms[index] += value
            else:
                entry[name] += value
    if entry is not None and "msgid" in entry:
        entries.append(entry)
    return entries


def c_string(text):
    """`text` as a C string literal of its UTF-8 bytes: octal escapes never swallow a digit."""
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


PLURAL_FORMS = "nplurals=2; plural=(n != 1);"


def table(out, paths):
    catalogues = []
    for path in paths:
        language = os.path.splitext(os.path.basename(path))[0]
        entries = read_po(path)
        header = next((e for e in entries if e["msgid"] == ""), None)
        if header is None or PLURAL_FORMS not in header["msgstr"][0]:
            raise SystemExit(f"{path}: the header must say Plural-Forms: {PLURAL_FORMS} (the table picks by n != 1)")
        messages = sorted((e for e in entries if e["msgid"] and not e["fuzzy"] and not e["obsolete"]
                           and all(e["msgstr"])), key=lambda e: e["msgid"].encode("utf-8"))
        catalogues.append((language, messages))
    lines = ["// Generated by po/catalogue.py from " + ", ".join(os.path.basename(p) for p in paths) + "; do not edit.",
             '#include "catalogue.h"', "", "namespace backend {", "namespace {", ""]
    for language, messages in catalogues:
        lines.append(f"// Sorted by the English text's bytes, for a binary search.")
        lines.append(f"const Message k_{language}[] = {{")
        for e in messages:
            plural = c_string(e["msgid_plural"]) if "msgid_plural" in e else "nullptr"
            forms = e["msgstr"]
            other = c_string(forms[1]) if len(forms) > 1 else "nullptr"
            lines.append(f"    {{{c_string(e['msgid'])}, {plural}, {c_string(forms[0])}, {other}}},")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace")
    lines.append("")
    lines.append("const Catalogue kCatalogues[] = {")
    for language, messages in catalogues:
        lines.append(f'    {{"{language}", k_{language}, {len(messages)}}},')
    lines.append("};")
    lines.append(f"const std::size_t kCatalogueCount = {len(catalogues)};")
    lines.append("")
    lines.append("}  // namespace backend")
    text = "\n".join(lines) + "\n"
    # Written only when it changes, so that a reconfigure rebuilds nothing.
    if not os.path.exists(out) or open(out, encoding="utf-8").read() != text:
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)


# The repository, whose paths the template's locations are written in.
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def template(out, sources):
    relative = sorted(os.path.relpath(os.path.abspath(s), ROOT) for s in sources)
    subprocess.run(XGETTEXT + ["-o", os.path.abspath(out)] + relative, check=True, cwd=ROOT)


def keys(entries):
    """What a catalogue translates: each text and its plural, the header left out."""
    return {(e["msgid"], e.get("msgid_plural")) for e in entries if e["msgid"] and not e["obsolete"]}


def placeholders(text):
    return sorted(re.findall(r"\{[a-z_]+\}", text))


def access_key(label):
    """The access key of a '_'-marked label, and how many marks it has ("__" is none)."""
    marks = re.findall(r"_(.)", label.replace("__", ""))
    return (marks[0].lower() if marks else None), len(marks)


def check(po_dir, sources):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        fresh = os.path.join(scratch, "plorvik.pot")
        template(fresh, sources)
        wanted = read_po(fresh)
    kept = read_po(os.path.join(po_dir, "plorvik.pot"))
    for missing in sorted(keys(wanted) - keys(kept), key=str):
        failures.append(f"plorvik.pot lacks {missing[0]!r}, which the sources mark: cmake --build --preset linux --target plorvik_update_po")
    for stale in sorted(keys(kept) - keys(wanted), key=str):
        failures.append(f"plorvik.pot has {stale[0]!r}, which no source marks any more: cmake --build --preset linux --target plorvik_update_po")
    # The menu's labels, whose access keys must differ in every language.
    menu = {e["msgid"] for e in wanted if "runtime/plot/view.h" in e.get("locations", "") and access_key(e["msgid"])[1]}
    languages = sorted(f[:-3] for f in os.listdir(po_dir) if f.endswith(".po"))
    if not languages:
        failures.append(f"no catalogue in {po_dir}")
    for language in languages:
        path = os.path.join(po_dir, language + ".po")
        run = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, path],
                             capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))
        statistics = run.stderr.strip()
        if run.returncode != 0 or not re.fullmatch(r"\d+ translated messages?\.", statistics):
            failures.append(f"{language}.po: msgfmt --check says {statistics!r}")
        entries = read_po(path)
        for missing in sorted(keys(wanted) - keys(entries), key=str):
            failures.append(f"{language}.po has no translation of {missing[0]!r}: msgmerge it from plorvik.pot")
        for e in entries:
            if not e["msgid"]:
                continue
            if e["obsolete"]:
                failures.append(f"{language}.po keeps the obsolete {e['msgid']!r}")
                continue
            if e["fuzzy"] or not all(e["msgstr"]):
                failures.append(f"{language}.po: {e['msgid']!r} is fuzzy or untranslated")
            for form in e["msgstr"]:
                if placeholders(form) != placeholders(e["msgid"]):
                    failures.append(f"{language}.po: {form!r} has other placeholders than {e['msgid']!r}")
        seen = {}
        for e in entries:
            if e["msgid"] in menu:
                key, count = access_key(e["msgstr"][0])
                if count != 1:
                    failures.append(f"{language}.po: {e['msgstr'][0]!r} has {count} access keys, should have 1")
                elif key in seen:
                    failures.append(f"{language}.po: {e['msgstr'][0]!r} and {seen[key]!r} share the access key {key!r}")
                else:
                    seen[key] = e["msgstr"][0]
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        return 1
    print(f"catalogues complete and valid: {', '.join(languages)}; {len(keys(wanted))} texts")
    return 0


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "table" and len(sys.argv) >= 4:
        table(sys.argv[2], sys.argv[3:])
    elif command == "template" and len(sys.argv) >= 4:
        template(sys.argv[2], sys.argv[3:])
    elif command == "check" and len(sys.argv) >= 4:
        sys.exit(check(sys.argv[2], sys.argv[3:]))
    else:
        raise SystemExit(__doc__)
