"""The binary checks must pass today's listings and fail on each way a build goes wrong.

The fixtures are real readelf/objdump listings of the plugin; each case edits one
line into what a broken build would show.
"""
import os
import unittest

import check_binary

HERE = os.path.dirname(os.path.abspath(__file__))


def _fixture(name):
    with open(os.path.join(HERE, "fixtures", name), encoding="utf-8") as f:
        return f.read()


def _replace_once(text, old, new):
    assert text.count(old) == 1, "fixture no longer contains exactly one %r" % old
    return text.replace(old, new)


ELF_IMPORT = "     1: 00000000     0 FUNC    GLOBAL DEFAULT  UND strcmp@GLIBC_2.0 (2)"
ELF_EXPORT = "    12: 00001b20   209 FUNC    GLOBAL DEFAULT   12 Meta_Attach"
ELF_NEEDED = " 0x00000001 (NEEDED)                     Shared library: [libdl.so.2]"
ELF_VERNEED = "  0x0020:   Name: GLIBC_2.0  Flags: none  Version: 2"


class ElfCheck(unittest.TestCase):
    def setUp(self):
        self.good = _fixture("corvid_mm_i386.readelf.txt")

    def test_shipped_listing_passes(self):
        self.assertEqual(check_binary.check_elf(self.good), [])

    def test_acceptable_versions(self):
        # 2.3.4 is older than 2.17 although it sorts after it as text.
        for imported in ["clock_gettime@GLIBC_2.17 (5)", "__memcpy_chk@GLIBC_2.3.4 (4)",
                         "pthread_create@GLIBC_2.1 (3)"]:
            with self.subTest(imported=imported):
                listing = _replace_once(self.good, "strcmp@GLIBC_2.0 (2)", imported)
                self.assertEqual(check_binary.check_elf(listing), [])

    def test_each_fault_is_reported(self):
        cases = [
            # (what is broken, old line, new line, text the report must contain)
            ("thread start bound to 2.34", ELF_IMPORT,
             ELF_IMPORT.replace("strcmp@GLIBC_2.0 (2)", "pthread_create@GLIBC_2.34 (3)"),
             "pthread_create@GLIBC_2.34"),
            ("first version past the baseline", ELF_IMPORT,
             ELF_IMPORT.replace("strcmp@GLIBC_2.0 (2)", "memfd_create@GLIBC_2.18 (3)"), "GLIBC_2.18"),
            ("unwinder from the static runtime", ELF_IMPORT,
             ELF_IMPORT.replace("strcmp@GLIBC_2.0 (2)", "_dl_find_object@GLIBC_2.35 (3)"), "unwinder"),
            ("dynamic libstdc++ symbol", ELF_IMPORT,
             ELF_IMPORT.replace("strcmp@GLIBC_2.0 (2)", "_ZSt4cout@GLIBCXX_3.4 (3)"), "GLIBCXX_3.4"),
            ("dynamic libgcc symbol", ELF_IMPORT,
             ELF_IMPORT.replace("strcmp@GLIBC_2.0 (2)", "_Unwind_Resume@GCC_3.0 (3)"), "GCC_3.0"),
            ("unversioned strong import", ELF_IMPORT, ELF_IMPORT.replace("strcmp@GLIBC_2.0 (2)", "strcmp"),
             "without a version"),
            ("requirement with no symbol shown", ELF_VERNEED,
             ELF_VERNEED.replace("GLIBC_2.0", "GLIBC_ABI_DT_RELR"), "GLIBC_ABI_DT_RELR"),
            ("requirement newer than the baseline", ELF_VERNEED, ELF_VERNEED.replace("GLIBC_2.0", "GLIBC_2.34"),
             "version requirement: needs GLIBC_2.34"),
            ("libstdc++ needed", ELF_NEEDED, ELF_NEEDED.replace("libdl.so.2", "libstdc++.so.6"),
             "depends on libstdc++.so.6"),
            ("libgcc_s needed", ELF_NEEDED, ELF_NEEDED.replace("libdl.so.2", "libgcc_s.so.1"),
             "depends on libgcc_s.so.1"),
            ("entry point missing", ELF_EXPORT, "", "does not export Meta_Attach"),
            ("entry point versioned", ELF_EXPORT, ELF_EXPORT + "@@CORVID_1", "Meta_Attach@@CORVID_1"),
            ("runtime symbol leaks out", ELF_EXPORT,
             ELF_EXPORT + "\n    16: 00002000    10 FUNC    GLOBAL DEFAULT   12 _ZNSs6appendEPKc",
             "exports _ZNSs6appendEPKc"),
            ("64-bit build", "  Class:                             ELF32",
             "  Class:                             ELF64", "not a 32-bit i386"),
        ]
        for what, old, new, expected in cases:
            with self.subTest(what):
                problems = check_binary.check_elf(_replace_once(self.good, old, new))
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_hidden_and_local_symbols_are_not_exports(self):
        extra = ELF_EXPORT + "\n    16: 00002000    10 FUNC    GLOBAL HIDDEN    12 RegisterConsoleVariables"
        self.assertEqual(check_binary.check_elf(_replace_once(self.good, ELF_EXPORT, extra)), [])


PE_EXPORT = "\t[   2] GiveFnptrsToDll\n"
PE_IMPORT = "\tDLL Name: msvcrt.dll\n"


class PeCheck(unittest.TestCase):
    def setUp(self):
        self.good = _fixture("corvid_mm.objdump.txt")

    def test_shipped_listing_passes(self):
        self.assertEqual(check_binary.check_pe(self.good), [])

    def test_system_dlls_pass_in_any_case(self):
        for dll in ["WS2_32.dll", "ws2_32.dll", "WSOCK32.dll", "ADVAPI32.dll"]:
            with self.subTest(dll=dll):
                listing = _replace_once(self.good, PE_IMPORT, PE_IMPORT + "\tDLL Name: %s\n" % dll)
                self.assertEqual(check_binary.check_pe(listing), [])

    def test_each_fault_is_reported(self):
        cases = [
            ("decorated stdcall duplicate", PE_EXPORT, PE_EXPORT + "\t[   3] GiveFnptrsToDll@8\n",
             "GiveFnptrsToDll@8"),
            ("only the decorated name", PE_EXPORT, "\t[   2] GiveFnptrsToDll@8\n",
             "does not export GiveFnptrsToDll"),
            ("underscore-decorated name", PE_EXPORT, "\t[   2] _GiveFnptrsToDll@8\n",
             "does not export GiveFnptrsToDll"),
            ("extra export", PE_EXPORT, PE_EXPORT + "\t[   3] UTIL_LogPrintf\n", "exports UTIL_LogPrintf"),
            ("entry point missing", "\t[   3] Meta_Attach\n", "", "does not export Meta_Attach"),
            ("C++ runtime DLL", PE_IMPORT, PE_IMPORT + "\tDLL Name: libstdc++-6.dll\n", "libstdc++-6.dll"),
            ("libgcc DLL", PE_IMPORT, PE_IMPORT + "\tDLL Name: libgcc_s_dw2-1.dll\n", "libgcc_s_dw2-1.dll"),
            ("threads DLL", PE_IMPORT, PE_IMPORT + "\tDLL Name: libwinpthread-1.dll\n", "libwinpthread-1.dll"),
            ("user interface DLL", PE_IMPORT, PE_IMPORT + "\tDLL Name: USER32.dll\n", "USER32.dll"),
            ("64-bit build", "file format pei-i386", "file format pei-x86-64", "not a 32-bit"),
        ]
        for what, old, new, expected in cases:
            with self.subTest(what):
                problems = check_binary.check_pe(_replace_once(self.good, old, new))
                self.assertTrue(any(expected in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
