"""What a board library's file says of itself, read before it is loaded: the
architecture it was built for and, on ELF systems, the name it answers to
(its soname). A file the SDK cannot be served by is then refused with the
reason, not with the loader's word about some other file.
"""

from __future__ import annotations

import struct
import sys
from typing import Dict, List, NamedTuple, Optional, Tuple

# Machine numbers of the formats, for messages.
_ELF_MACHINES: Dict[int, str] = {
    3: "x86",
    8: "MIPS",
    20: "PowerPC",
    21: "PowerPC64",
    22: "s390",
    40: "ARM",
    62: "x86-64",
    183: "AArch64",
    243: "RISC-V",
    258: "LoongArch",
}
_PE_MACHINES: Dict[int, str] = {0x14C: "x86", 0x8664: "x86-64", 0x1C4: "ARM", 0xAA64: "ARM64"}

_PT_LOAD = 1
_PT_DYNAMIC = 2
_DT_NULL = 0
_DT_STRTAB = 5
_DT_SONAME = 14


class LibraryFile(NamedTuple):
    """A shared library's file, as far as it can be read.

    Attributes:
        architecture: such as ``"x86-64 (64-bit)"``, or None when the file is
            no shared library of a known format.
        soname: the ELF soname, None when it has none (or is no ELF file).
    """

    architecture: Optional[str]
    soname: Optional[str]


def _architecture(machines: Dict[int, str], machine: int, bits: int) -> str:
    return f"{machines.get(machine, f'machine {machine}')} ({bits}-bit)"


def _elf(data: bytes) -> LibraryFile:
    bits = {1: 32, 2: 64}.get(data[4])
    order = {1: "<", 2: ">"}.get(data[5])
    if bits is None or order is None:
        return LibraryFile(None, None)
    try:
        if bits == 64:
            machine, = struct.unpack_from(order + "H", data, 18)
            phoff, = struct.unpack_from(order + "Q", data, 32)
            phentsize, phnum = struct.unpack_from(order + "HH", data, 54)
        else:
            machine, = struct.unpack_from(order + "H", data, 18)
            phoff, = struct.unpack_from(order + "I", data, 28)
            phentsize, phnum = struct.unpack_from(order + "HH", data, 42)
    except struct.error:
        return LibraryFile(None, None)
    architecture = _architecture(_ELF_MACHINES, machine, bits)
    try:
        return LibraryFile(architecture, _elf_soname(data, order, bits, phoff, phentsize, phnum))
    except struct.error:
        return LibraryFile(architecture, None)


def _elf_soname(
    data: bytes, order: str, bits: int, phoff: int, phentsize: int, phnum: int
) -> Optional[str]:
    # Segments: (type, file offset, address, size in the file).
    segments: List[Tuple[int, int, int, int]] = []
    for index in range(phnum):
        at = phoff + index * phentsize
        if bits == 64:
            kind, _, offset, address, _, size = struct.unpack_from(order + "IIQQQQ", data, at)
        else:
            kind, offset, address, _, size = struct.unpack_from(order + "IIIII", data, at)
        segments.append((kind, offset, address, size))
    dynamic = next((s for s in segments if s[0] == _PT_DYNAMIC), None)
    if dynamic is None:
        return None
    entry = struct.Struct(order + ("qQ" if bits == 64 else "iI"))
    strtab: Optional[int] = None
    soname: Optional[int] = None
    for at in range(dynamic[1], dynamic[1] + dynamic[3], entry.size):
        tag, value = entry.unpack_from(data, at)
        if tag == _DT_NULL:
            break
        if tag == _DT_STRTAB:
            strtab = value
        elif tag == _DT_SONAME:
            soname = value
    if strtab is None or soname is None:
        return None
    # The string table is named by its address: find it in the file.
    for kind, offset, address, size in segments:
        if kind == _PT_LOAD and address <= strtab < address + size:
            start = offset + (strtab - address) + soname
            end = data.find(b"\0", start)
            if end < 0:
                return None
            return data[start:end].decode("utf-8", "surrogateescape")
    return None


def _pe(data: bytes) -> LibraryFile:
    try:
        header, = struct.unpack_from("<I", data, 0x3C)
        if data[header : header + 4] != b"PE\0\0":
            return LibraryFile(None, None)
        machine, = struct.unpack_from("<H", data, header + 4)
        magic, = struct.unpack_from("<H", data, header + 24)
    except struct.error:
        return LibraryFile(None, None)
    bits = {0x10B: 32, 0x20B: 64}.get(magic, 0)
    return LibraryFile(_architecture(_PE_MACHINES, machine, bits), None)


def read_library_file(path: str) -> LibraryFile:
    """What ``path`` says of itself; both fields None when it cannot be read."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except OSError:
        return LibraryFile(None, None)
    if data[:4] == b"\x7fELF" and len(data) >= 6:
        return _elf(data)
    if data[:2] == b"MZ":
        return _pe(data)
    return LibraryFile(None, None)


def this_architecture() -> Optional[str]:
    """The architecture of the running Python, as :func:`read_library_file`
    names it; None when its program cannot be read."""
    if not sys.executable:
        return None
    return read_library_file(sys.executable).architecture
