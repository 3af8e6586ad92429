"""The package against the C header: result codes, exceptions and the calls'
C types; no board needed."""

from __future__ import annotations

import ctypes
import os
import re

import pytest

import koltra2
from koltra2 import Result, _loader
from support import SOURCE_DIR

HEADER = (SOURCE_DIR / "include" / "KOLTRA2_SDK.h").read_text()


def test_result_codes_are_the_headers():
    defined = {
        name: int(value)
        for name, value in re.findall(r"#define (KOLTRA2_(?:OK|ERR_\w+|BUSY)) (\d+)", HEADER)
    }
    assert defined == {koltra2.result_name(code): code.value for code in Result}
    assert [koltra2.Status.IDLE, koltra2.Status.BUSY] == [Result.OK, Result.BUSY]


@pytest.mark.parametrize(
    "member, name",
    [(koltra2.Status.IDLE, "IDLE"), (koltra2.Status.BUSY, "BUSY"), (Result.OK, "OK"),
     (Result.ERR_COMM, "ERR_COMM"), (Result.ERR_RANGE, "ERR_RANGE")],
)
def test_status_and_result_print_as_their_names(member, name):
    # Python 3.11 prints an IntEnum as its number unless told otherwise.
    assert str(member) == f"{member}" == name
    assert f"{member:d}" == str(int(member)) and f"{member:>3}" == f"{int(member):>3}"
    assert member == int(member)


def test_file_error_is_an_os_error_that_prints_as_every_error():
    error = koltra2._results.error_for(Result.ERR_FILE, "KOLTRA2_LoadMotion", "'a.txt'")
    assert isinstance(error, OSError) and isinstance(error, koltra2.Error)
    assert error.filename is None and error.errno is None
    assert str(error).startswith("KOLTRA2_LoadMotion('a.txt'): KOLTRA2_ERR_FILE (")
    assert not isinstance(koltra2._results.error_for(Result.ERR_COMM, "KOLTRA2_StopMotion"), OSError)


def header_meanings():
    """KOLTRA2_ResultMeaning's text for each result code, by the code's C name."""
    body = HEADER[HEADER.index("KOLTRA2_ResultMeaning(int result)") :]
    body = body[: body.index("\n}\n")]
    return dict(re.findall(r'case (KOLTRA2_\w+):\s*return "([^"]*)";', body))


def test_the_meanings_are_the_headers():
    meanings = header_meanings()
    assert set(meanings) == {koltra2.result_name(code) for code in Result}
    errors = [code for code in Result if code != Result.OK]
    assert set(koltra2._results._MEANINGS) == set(errors)
    for code in errors:
        meaning = meanings[koltra2.result_name(code)]
        assert koltra2._results._MEANINGS[code] == meaning
        error = koltra2._results.error_for(code, "KOLTRA2_PlayMotion", "1")
        assert str(error) == f"KOLTRA2_PlayMotion(1): KOLTRA2_{code.name} ({meaning})"
        assert type(error).__doc__ == f"``KOLTRA2_{code.name}``: {meaning}."
    # The C# example's constants say the same.
    source = (SOURCE_DIR / "examples" / "csharp" / "Koltra2.cs").read_text()
    commented = dict(re.findall(r"public const int (\w+) = \d+; +// (.*)", source))
    assert commented == {code.name: meanings[koltra2.result_name(code)] for code in Result}
    # The troubleshooting page's table begins each code's row with it.
    page = (SOURCE_DIR / "docs" / "troubleshooting.md").read_text()
    rows = dict(re.findall(r"^\| `(KOLTRA2_\w+)` \| \d+ \| ([^|]*) \|", page, re.MULTILINE))
    assert set(rows) == set(meanings)
    for name, meaning in meanings.items():
        assert rows[name].startswith(meaning), name


C_TYPES = {
    "int": ctypes.c_int,
    "short": ctypes.c_short,
    "unsigned int": ctypes.c_uint,
    "const KOLTRA2_CHAR*": ctypes.c_char_p,
}


def test_calls_are_declared_with_the_headers_types():
    prototypes = re.findall(r"KOLTRA2_API (\w+) KOLTRA2_CALL (\w+)\(([^)]*)\);", HEADER)
    declared = {name: (result, arguments) for name, result, arguments in _loader._SDK_CALLS}
    assert len(prototypes) == 8
    for result, name, parameters in prototypes:
        types = (
            [] if parameters == "void" else [p.rsplit(" ", 1)[0] for p in parameters.split(", ")]
        )
        assert declared[name] == (C_TYPES[result], tuple(C_TYPES[t] for t in types)), name


@pytest.mark.parametrize(
    "code, error",
    [
        (Result.ERR_FILE, koltra2.FileError),
        (Result.ERR_FORMAT, koltra2.FormatError),
        (Result.ERR_COMM, koltra2.CommError),
        (Result.BUSY, koltra2.BusyError),
        (Result.ERR_RANGE, koltra2.RangeError),
    ],
)
def test_each_code_raises_its_own_error(code, error):
    with pytest.raises(error) as raised:
        koltra2._results.check(code, "KOLTRA2_PlayMotion", "1")
    assert isinstance(raised.value, koltra2.Error)
    assert (raised.value.code, raised.value.result) == (code, code)
    assert raised.value.name == "KOLTRA2_" + code.name
    assert str(raised.value).startswith(f"KOLTRA2_PlayMotion(1): KOLTRA2_{code.name} (")
    # Only its own subclass.
    others = {
        koltra2.FileError,
        koltra2.FormatError,
        koltra2.CommError,
        koltra2.BusyError,
        koltra2.RangeError,
    } - {error}
    assert not isinstance(raised.value, tuple(others))


def test_ok_raises_nothing_and_an_unknown_code_raises_the_base_error():
    koltra2._results.check(Result.OK, "KOLTRA2_StopMotion")
    with pytest.raises(koltra2.Error) as raised:
        koltra2._results.check(9, "KOLTRA2_StopMotion")
    assert type(raised.value) is koltra2.Error
    assert (raised.value.code, raised.value.result, raised.value.name) == (
        9,
        None,
        "KOLTRA2_UNKNOWN",
    )


def test_the_sdk_is_asked_for_by_the_name_its_build_gives_it():
    assert _loader._SDK_SYSTEM_NAME == os.environ["KOLTRA2_TEST_SDK_SONAME"]


def test_the_package_version_is_the_projects():
    assert koltra2.__version__ == os.environ["KOLTRA2_TEST_VERSION"]


CSHARP_TYPES = {
    "int": "int",
    "short": "short",
    "unsigned int": "uint",
    "const KOLTRA2_CHAR*": "string",
}


def test_the_csharp_declarations_are_the_headers():
    # The C# example is not compiled here; its declarations must still say
    # what the header says, with __stdcall and UTF-16 names.
    source = (SOURCE_DIR / "examples" / "csharp" / "Koltra2.cs").read_text()
    declared = re.findall(
        r'\[DllImport\(Library, EntryPoint = "(\w+)", CallingConvention = CallingConvention.StdCall,'
        r"\s*(CharSet = CharSet.Unicode, )?ExactSpelling = true\)\]\s*"
        r"public static extern (\w+) \w+\(([^)]*)\);",
        source,
    )
    prototypes = re.findall(r"KOLTRA2_API (\w+) KOLTRA2_CALL (\w+)\(([^)]*)\);", HEADER)
    expected = {
        name: (
            CSHARP_TYPES[result],
            []
            if parameters == "void"
            else [CSHARP_TYPES[p.rsplit(" ", 1)[0]] for p in parameters.split(", ")],
        )
        for result, name, parameters in prototypes
    }
    found = {
        name: (result, [p.split()[0] for p in parameters.split(", ")] if parameters else [])
        for name, _, result, parameters in declared
    }
    assert found == expected
    assert [name for name, unicode, _, _ in declared if unicode] == ["KOLTRA2_LoadMotion"]
    for code in Result:
        assert f"public const int {code.name} = {code.value};" in source
