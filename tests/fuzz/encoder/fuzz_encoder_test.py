#!/usr/bin/env python3
"""The encoder fuzzer's own parts: the damage is the same for the same
number and replays from its written form, and each kind of ending is told
apart and placed where a person would look for the fault."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fuzz_encoder  # noqa: E402
import mutate  # noqa: E402

ASAN = """MEncoder UNKNOWN
REAL file format detected.
=================================================================
==123==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000011
WRITE of size 4 at 0x602000000011 thread T0
    #0 0x7f0 in __interceptor_memcpy ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:827
    #1 0x55a in demux_open_real libmpdemux/demux_real.c:1290
    #2 0x55b in demux_open_stream libmpdemux/demuxer.c:1112
"""
UBSAN_BASELINE = ("/x/src/mplayer/m_config.c:478:46: runtime error: member access within null "
                  "pointer of type 'struct m_config_save_slot_t'\n")
UBSAN_NEW = "/x/src/mplayer/libmpdemux/demux_avi.c:120:9: runtime error: signed integer overflow\n"
GDB = """#0  0x00007f in __GI___libc_read (fd=3, buf=0x6, nbytes=4096) at ../sysdeps/unix/sysv/linux/read.c:26
#1  0x00007f in __interceptor_read (fd=<optimized out>) at ../../../../src/libsanitizer/x.inc:1024
#2  0x000055 in fill_buffer (s=0x6, max_len=4096) at stream/stream_file.c:64
#7  ebml_read_id (s=s@entry=0x6, length=0x7) at libmpdemux/ebml.c:43
#8  0x000055 in demux_mkv_read_trackentry (demuxer=0x6) at libmpdemux/demux_mkv.c:767
#13 0x000055 in main (argc=<optimized out>) at mencoder.c:836
"""


class Damage(unittest.TestCase):
    def test_same_number_same_damage_and_it_replays_from_text(self):
        data = bytes(range(256)) * 64
        for number in range(200):
            edits = mutate.choose_edits(len(data), number)
            self.assertEqual(edits, mutate.choose_edits(len(data), number))
            self.assertTrue(edits)
            damaged = mutate.apply_edits(data, edits)
            self.assertEqual(mutate.apply_edits(data, mutate.parse_edits(mutate.format_edits(edits))),
                             damaged)
            self.assertLessEqual(len(damaged), len(data))

    def test_each_edit(self):
        data = b"abcdefgh"
        cases = [
            ([("flip", 0, 0x20)], b"Abcdefgh"),
            ([("set", 7, 0x21)], b"abcdefg!"),
            ([("cut", 2, 3)], b"abfgh"),
            ([("end", 3)], b"abc"),
            ([("end", 3), ("set", 5, 0)], b"abc"),  # past the end: nothing
        ]
        for edits, want in cases:
            self.assertEqual(mutate.apply_edits(data, edits), want, edits)


class Endings(unittest.TestCase):
    def test_kinds_and_sites(self):
        baseline = {"m_config.c:478"}
        cases = [
            ("clean", "Exiting...\n", 0, False, "", (None, "", "")),
            ("unreadable, exit 1", "Cannot open demuxer.\n", 1, False, "", (None, "", "")),
            ("memory error: the first frame past the interceptors", UBSAN_BASELINE + ASAN, 1, False,
             "", ("asan", "heap-buffer-overflow", "demux_open_real@demux_real.c")),
            ("UBSan at a site every file gives", UBSAN_BASELINE, 0, False, "", (None, "", "")),
            ("UBSan at a new site", UBSAN_BASELINE + UBSAN_NEW, 0, False, "",
             ("ubsan", "signed integer overflow", "libmpdemux/demux_avi.c:120")),
            ("a signal", "AVI file format detected.\n", -11, False, "",
             ("signal", "SIGSEGV", "reader AVI")),
            ("a hang: the reader that spins", "", None, True, GDB,
             ("hang", "no exit", "demux_mkv_read_trackentry@demux_mkv.c")),
            ("a hang without a stack: the reader", "libavformat file format detected.\n", None,
             True, "", ("hang", "no exit", "reader libavformat")),
        ]
        for what, log, rc, hung, stack, want in cases:
            with self.subTest(what):
                self.assertEqual(fuzz_encoder.classify(log, rc, hung, stack, baseline), want)


if __name__ == "__main__":
    unittest.main()
