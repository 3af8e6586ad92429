#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: small motion files and lines in
both encodings and both formats, and the edge cases the readers must meet.
Run it from anywhere; it rewrites the seed_* files next to it."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
MARK = b"\xff\xfe"


def utf16(text):
    return text.encode("utf-16-le")


def write(target, name, data):
    folder = HERE / target
    folder.mkdir(exist_ok=True)
    (folder / ("seed_" + name)).write_bytes(data)


# ------------------------------------------------------------ motion files
V1R4 = """_MOTION_FORMAT:[POSEDEF_V1R4]
_ENABLE_AXIS:[4]
_MOTION_INFO:[[start]][50][10][6][0][1][-1]
_STARTMOT:
_MOTION_INFO:[[walk]][10][20][30][40][2][-1]
_POSE:[30][0x0800,0x0801,0x0802,0x0803][[pose]][0110]
_MOTION_INFO:[[count]][0][0][0][0][3][-1]
_VARCON:[10][1][-1]
_MOTION_INFO:[[test]][0][0][0][0][4][1]
_MIF:[10][2][5]
_MOTION_INFO:[[copy]][0][0][0][0][5][-1]
_VARVAR:[3][2][4]
_MOTION_INFO:[[again]][0][0][0][0][6][1]
_OLDLOOP:
_MOTION_INFO:[[end]][0][0][0][0][-1][-1]
_ENDMOT:
"""

V1R4_NO_START = """_MOTION_FORMAT:[POSEDEF_V1R4]
_MOTION_INFO:[[a]][0][0][0][0][1][-1]
_POSE:[300][0x0100][1]
_MOTION_INFO:[[b]][0][0][0][0][0][0]
_OLDLOOP:
_MOTION_INFO:[[s]][0][0][0][0][0][-1]
_STARTMOT:
"""

WORD_N = """_MOTION_FORMAT:[POSEDEF_WORD_N]
_ENABLE_AXIS:[62]
_POSE:[20][0x1234,0x1234,0x1234][1][-1]
_POSE:[40][0x0102,0x0102][3][0]
_POSE:[250][0xABCD][-1][-1]
_POSE:[0][0x0000][2][-1]
"""

WORD_N_BAD_INDEX = """_MOTION_FORMAT:[POSEDEF_WORD_N]
_POSE:[20][0x0001][7][-1]
"""

FORMAT_LINES = {
    "format_v1r4": "_MOTION_FORMAT:[POSEDEF_V1R4]\n",
    "format_word_n": "_MOTION_FORMAT:[POSEDEF_WORD_N]\n",
    "format_field_first": "[POSEDEF_V1R4]_MOTION_FORMAT:\n",
    "format_both_tags": "_MOTION_FORMAT:[POSEDEF_V1R4 POSEDEF_WORD_N]\n",
    "format_substring": "_MOTION_FORMAT:[MY_POSEDEF_V1R4_B]\n",
    "format_other_field_first": "[x]_MOTION_FORMAT:[POSEDEF_V1R4]\n",
    "format_lower_case": "_MOTION_FORMAT:[posedef_v1r4]\n",
    "format_empty_field": "_MOTION_FORMAT:[]\n",
    "format_no_brackets": "_MOTION_FORMAT:POSEDEF_V1R4\n",
    "format_no_underscore": "MOTION_FORMAT:[POSEDEF_V1R4]\n",
    "format_empty_line": "\n_MOTION_FORMAT:[POSEDEF_V1R4]\n",
}


def many_poses(count):
    lines = ["_MOTION_FORMAT:[POSEDEF_WORD_N]"]
    lines += ["_POSE:[%d][0x%04X][%d][-1]" % (i, i, i + 1) for i in range(count)]
    return "\n".join(lines) + "\n"


def load_seeds():
    files = {
        "v1r4_every_kind": V1R4,
        "v1r4_start_moved_to_head": V1R4_NO_START,
        "word_n_example": WORD_N,
        "word_n_bad_index": WORD_N_BAD_INDEX,
        "word_n_257_poses": many_poses(257),
        "word_n_256_poses": many_poses(256),
        "v1r4_crlf": V1R4.replace("\n", "\r\n"),
        **FORMAT_LINES,
    }
    for name, text in files.items():
        write("motion_load", name + ".ansi", text.encode("latin-1"))
    for name in ("v1r4_every_kind", "word_n_example", "format_v1r4", "format_word_n",
                 "v1r4_crlf"):
        write("motion_load", name + ".utf16", MARK + utf16(files[name]))
    write("motion_load", "empty", b"")
    write("motion_load", "mark_only", MARK)


# ------------------------------------------------------------ lines
def limit(value):
    return struct.pack("<h", value)


def line_seeds():
    seeds = {
        "utf16_example": (4095, MARK + utf16("abc\r\ndef\n")),
        "ansi_example": (4095, b"abc\r\ndef"),
        "empty_file": (4095, b""),
        "mark_only": (4095, MARK),
        "line_feeds": (4095, b"\n\r\n\n"),
        "utf16_line_feeds": (4095, MARK + utf16("\n\r\n\n")),
        "utf16_longer_than_limit": (4, MARK + utf16("abcdefghij\nxy\n")),
        "ansi_longer_than_limit": (4, b"abcdefghij\nxy\n"),
        "ansi_beyond_the_block": (4095, b"a" * 8200 + b"\nend\n"),
        "utf16_beyond_the_block": (4095, MARK + utf16("b" * 4200 + "\nend\n")),
        "zero_inside": (4095, b"ab\x00cd\nef"),
        "utf16_zero_inside": (4095, MARK + utf16("ab\x00cd\nef")),
        "utf16_mark_inside": (4095, MARK + utf16("ab\n\ufeffcd\n")),
        "big_endian_mark": (4095, b"\xfe\xff" + "ab\n".encode("utf-16-be")),
        "utf8_mark": (4095, b"\xef\xbb\xbfab\ncd\n"),
        "odd_length": (4095, MARK + utf16("ab\ncd") + b"e"),
        "high_bytes": (4095, bytes(range(0x80, 0x100)) + b"\n"),
        "limit_one": (1, b"ab\ncd\n"),
        "limit_4096": (4096, b"ab\ncd\n"),
        "limit_zero": (0, b"ab\ncd\n"),
        "limit_negative": (-1, MARK + utf16("ab\n")),
        "motion_file_utf16": (4095, MARK + utf16(V1R4)),
        "motion_file_ansi": (1024, WORD_N.encode("latin-1")),
    }
    for name, (value, data) in seeds.items():
        write("motion_lines", name, limit(value) + data)


# ------------------------------------------------------------ fields
def field_seeds():
    texts = {
        "two_fields": "x[12][ab]",
        "empty_field": "[]",
        "bracket_inside": "[a[b]c]",
        "unclosed": "[abc",
        "unopened": "abc]",
        "name_then_field": "[[a b]][5]",
        "name_extra_bracket": "[[a]]]",
        "name_unclosed": "[[a]",
        "name_triple_open": "[[[a]]",
        "hex_words": "[00FF,ffff,12345,0G00,zzzz, 1F2,1F]",
        "decimals": "[  -12x][+7][1 2][0x1A][99999999999][-99999999999][-2147483648]",
        "fullwidth_digits": "[\uff11\uff12][\u3000 5]",
        "pose_line": "_POSE:[20][0x0101,0x0102,0x0103][1][-1]\r",
        "v1r4_pose_line": "_POSE:[30][0x0800,,0x0802,x][[name]][0110]",
        "motion_info_line": "_MOTION_INFO:[[walk]][10][20][30][40][1][-1]",
        "format_line": "_MOTION_FORMAT:[POSEDEF_V1R4]",
    }
    for name, text in texts.items():
        write("fields", name, utf16(text))


if __name__ == "__main__":
    load_seeds()
    line_seeds()
    field_seeds()
