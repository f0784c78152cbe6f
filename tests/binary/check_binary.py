#!/usr/bin/env python3
"""Checks the shipped plugin binaries against what their hosts can load.

  check_binary.py elf corvid_mm_i386.so [--readelf PROG]   32-bit Linux library
  check_binary.py pe corvid_mm.dll [--objdump PROG]        32-bit Windows library
  check_binary.py elf|pe --listing FILE                    a saved tool listing

ELF: the library must load on glibc 2.17. Every symbol version it needs is a
GLIBC_ version no newer than 2.17; it needs no GLIBCXX_, CXXABI_ or GCC_ version
at all (the C++ runtime and libgcc are linked in), and only glibc's own
libraries. It exports exactly the six entry points, unversioned.

PE: exactly the six entry points under their plain names, and imports only from
DLLs every Windows has (no MinGW runtime DLLs).

Prints one line per problem and exits 1 if there is any.
"""
import argparse
import re
import subprocess
import sys

ENTRY_POINTS = {
    "GiveFnptrsToDll", "Meta_Query", "Meta_Attach", "Meta_Detach", "GetEntityAPI2", "GetEngineFunctions",
}

GLIBC_BASELINE = (2, 17)
ELF_ALLOWED_NEEDED = {
    "libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1", "ld-linux.so.2",
}
# System DLLs present on every Windows the server runs on; Winsock is used by the
# status reporter (either the 1.1 or the 2 interface).
PE_ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll", "ws2_32.dll", "wsock32.dll", "advapi32.dll"}

# What usually drags in a symbol that glibc 2.17 lacks, so the failure says what to change.
ELF_HINTS = [
    (re.compile(r"^(pthread_|__pthread_|_pthread_|sem_|dl[a-z]|timer_|shm_|fcntl$|exp|log|pow|hypot)"),
     "a call bound to a new default version: add its pre-2.18 version to src/platform/glibc_compat.h, "
     "or check that the file containing it is compiled with that header (static C++ runtime code, e.g. "
     "std::thread, is not)"),
    (re.compile(r"^_dl_find_object$"),
     "the C++ unwinder was linked in: something in the plugin can throw (operator new, std::string or "
     "std::vector growth, std::thread, ...)"),
    (re.compile(r"^__libc_single_threaded$"), "libstdc++ reference counting (std::shared_ptr, std::locale)"),
    (re.compile(r"^(getentropy|getrandom|arc4random)"), "std::random_device; use the engine's RandomLong"),
    (re.compile(r"^(f|l)?stat(64)?$"), "stat() has no pre-2.33 symbol; use fopen() or the engine's file services"),
    (re.compile(r"^__cxa_thread_atexit_impl$"), "a thread_local object with a destructor"),
]

PE_HINTS = [
    (re.compile(r"@\d+$"), "a stdcall-decorated duplicate: link with -Wl,--kill-at and name it in the .def"),
    (re.compile(r"(?i)^(libstdc\+\+|libgcc|libwinpthread)"), "MinGW runtime DLL: link it statically"),
]


def _hint(table, name):
    for pattern, text in table:
        if pattern.search(name):
            return " (" + text + ")"
    return ""


def _glibc_version(version):
    m = re.fullmatch(r"GLIBC_(\d+)\.(\d+)(?:\.(\d+))?", version)
    if not m:
        return None
    return tuple(int(part or 0) for part in m.groups())


def _version_problem(version):
    """Why a needed symbol version is unacceptable, or None."""
    parsed = _glibc_version(version)
    if parsed is None:
        if version.startswith(("GLIBCXX_", "CXXABI_", "GCC_")):
            return "needs %s: the C++ runtime or libgcc is linked dynamically" % version
        return "needs %s, which glibc 2.17 does not provide" % version
    if parsed[:2] > GLIBC_BASELINE or (parsed[:2] == GLIBC_BASELINE and parsed[2] > 0):
        return "needs %s, newer than GLIBC_%d.%d" % ((version,) + GLIBC_BASELINE)
    return None


DYNSYM_LINE = re.compile(
    r"^\s*\d+:\s+[0-9a-fA-F]+\s+(?:0x)?[0-9a-fA-F]+\s+(\w+)\s+(\w+)\s+(\w+)\s+(\S+)\s+(\S+)(?:\s+\(\d+\))?\s*$")


def check_elf(listing):
    """Problems found in `readelf -W -h --dyn-syms -d -V` output."""
    problems = []
    if not re.search(r"^\s*Class:\s+ELF32\s*$", listing, re.M) or not re.search(
            r"^\s*Machine:\s+Intel 80386\s*$", listing, re.M):
        problems.append("not a 32-bit i386 ELF file")

    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", listing)
    for lib in needed:
        if lib not in ELF_ALLOWED_NEEDED:
            problems.append("depends on %s; only glibc's own libraries may be needed" % lib)

    in_dynsym = False
    exported = set()
    seen_symbol_table = False
    for line in listing.splitlines():
        if line.startswith("Symbol table "):
            in_dynsym = "'.dynsym'" in line
            seen_symbol_table = seen_symbol_table or in_dynsym
            continue
        if not in_dynsym:
            continue
        if not line.strip():
            in_dynsym = False
            continue
        m = DYNSYM_LINE.match(line)
        if not m:
            continue
        kind, bind, vis, ndx, name = m.groups()
        if bind == "LOCAL":
            continue
        base, _, version = name.partition("@")
        version = version.lstrip("@")
        if ndx == "UND":
            if version:
                why = _version_problem(version)
                if why:
                    problems.append("imports %s: %s%s" % (name, why, _hint(ELF_HINTS, base)))
            elif bind != "WEAK":
                problems.append("imports %s without a version: not a glibc symbol" % base)
        elif vis in ("DEFAULT", "PROTECTED"):
            if version:
                problems.append("exports %s with a version; Metamod looks up plain names" % name)
            if base not in ENTRY_POINTS:
                problems.append("exports %s, which is not an entry point" % base)
            elif kind != "FUNC":
                problems.append("exports %s as %s, not as a function" % (base, kind))
            exported.add(base)
    if not seen_symbol_table:
        problems.append("no .dynsym table in the listing")
    for name in sorted(ENTRY_POINTS - exported):
        problems.append("does not export %s" % name)

    # Version requirements are checked on their own as well: a weak reference
    # or a loader feature (GLIBC_ABI_DT_RELR) can need a version no symbol shows.
    for version in re.findall(r"^\s*0x[0-9a-f]+:\s+Name:\s+(\S+)\s+Flags:", listing, re.M):
        why = _version_problem(version)
        if why:
            problems.append("version requirement: " + why)
    return problems


def check_pe(listing):
    """Problems found in `objdump -p` output of the DLL."""
    problems = []
    if not re.search(r"file format pei-i386\b", listing):
        problems.append("not a 32-bit (pei-i386) DLL")

    exported = []
    m = re.search(r"^\[Ordinal/Name Pointer\] Table\n((?:[ \t]+\[\s*\d+\] \S+\n?)*)", listing, re.M)
    if m:
        exported = re.findall(r"\[\s*\d+\] (\S+)", m.group(1))
    else:
        problems.append("no export name table in the listing")
    for name in exported:
        if name not in ENTRY_POINTS:
            problems.append("exports %s, which is not an entry point%s" % (name, _hint(PE_HINTS, name)))
    if len(exported) != len(set(exported)):
        problems.append("exports a name twice")
    for name in sorted(ENTRY_POINTS - set(exported)):
        problems.append("does not export %s under its plain name" % name)

    imports = re.findall(r"^\s*DLL Name: (\S+)", listing, re.M)
    if not imports:
        problems.append("no import table in the listing")
    for dll in imports:
        if dll.lower() not in PE_ALLOWED_IMPORTS:
            problems.append("imports from %s, not a system DLL%s" % (dll, _hint(PE_HINTS, dll)))
    return problems


def _run(argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kind", choices=["elf", "pe"])
    parser.add_argument("binary", nargs="?")
    parser.add_argument("--listing", help="check a saved tool listing instead of running the tool")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    args = parser.parse_args()
    if bool(args.binary) == bool(args.listing):
        parser.error("give either a binary or --listing")

    if args.listing:
        with open(args.listing, encoding="utf-8") as f:
            listing = f.read()
    elif args.kind == "elf":
        listing = _run([args.readelf, "-W", "-h", "--dyn-syms", "-d", "-V", args.binary])
    else:
        listing = _run([args.objdump, "-p", args.binary])

    problems = check_elf(listing) if args.kind == "elf" else check_pe(listing)
    target = args.binary or args.listing
    for problem in problems:
        print("%s: %s" % (target, problem))
    if problems:
        return 1
    print("%s: ok" % target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
