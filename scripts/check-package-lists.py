#!/usr/bin/env python3
"""Checks the package table of scripts/lib.sh against what CMake finds.

Each preset is configured into a scratch folder with CMake's trace, which
records every find_package, pkg_check_modules, find_program, find_library,
find_path and find_file that the configure reaches, CMake's own modules
included (the compilers, the linker, pkg-config). What each found is read
back from the scratch folder's cache (for pkg_check_modules, the module's
.pc file; for a package's configuration file, that file), and dpkg -S names
the Debian package it came from. The configure passes when every such
package is in the preset's rows of the table, or is brought in by one that
is (its dependencies, as dpkg knows them), or is essential to Debian: a
preset that finds something no row names would fail on a machine that has
never built the project. A REQUIRED find must be met by the preset's needs
alone, not by what it merely uses when there.

    scripts/check-package-lists.py [--leave-out PRESET=PACKAGE] [PRESET...]

--leave-out checks PRESET a second time with PACKAGE taken out of its rows,
and fails unless that check fails naming PACKAGE: the check can tell.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRESETS = ["dev", "ci", "asan", "bench", "fuzz", "mingw"]
FINDS = {"find_program", "find_library", "find_path", "find_file"}
PKG_CHECKS = {"pkg_check_modules", "pkg_search_module"}
PKG_OPTIONS = {"REQUIRED", "QUIET", "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH",
               "IMPORTED_TARGET", "GLOBAL"}


def table(function, preset):
    out = subprocess.run(["bash", "-c", 'source scripts/lib.sh && "$0" "$1"', function, preset],
                         cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return set(out.split())


def installed_packages():
    """Each installed package's dependencies, and what each virtual name means."""
    out = subprocess.run(["dpkg-query", "-W", "-f",
                          "${Package}\t${Status}\t${Essential}\t${Depends}, ${Pre-Depends}\t${Provides}\n"],
                         check=True, capture_output=True, text=True).stdout
    depends, provides, essential = {}, {}, set()
    for line in out.splitlines():
        name, status, is_essential, deps, provided = line.split("\t")
        if not status.endswith(" installed"):
            continue
        # Of "a | b", apt installs a on a machine that has neither.
        names = set()
        for dependency in deps.split(","):
            word = dependency.split("|")[0].strip().split(" ")[0].split(":")[0]
            if word:
                names.add(word)
        depends[name] = names
        if is_essential == "yes":
            essential.add(name)
        for virtual in provided.split(","):
            word = virtual.strip().split(" ")[0]
            if word:
                provides.setdefault(word, set()).add(name)
    return depends, provides, essential


def closure(packages, depends, provides):
    seen, todo = set(), [p.split(":")[0] for p in packages]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        todo.extend(provides.get(name, ()))
        todo.extend(depends.get(name, ()))
    return seen


def owner(path):
    """The package that installed `path`, following links and the merged /usr."""
    tried = []
    candidates = [path]
    current = path
    for _ in range(10):
        if not os.path.islink(current):
            break
        target = os.readlink(current)
        current = os.path.normpath(os.path.join(os.path.dirname(current), target))
        candidates.append(current)
    candidates.append(os.path.realpath(path))
    for candidate in candidates:
        for variant in (candidate, candidate[4:] if candidate.startswith("/usr/") else "/usr" + candidate):
            if variant in tried:
                continue
            tried.append(variant)
            result = subprocess.run(["dpkg", "-S", variant], capture_output=True, text=True)
            if result.returncode == 0:
                # "pkg:arch, other: /path"; diversions print other lines first.
                for line in result.stdout.splitlines():
                    if ": " in line and not line.startswith("diversion "):
                        return line.split(": ")[0].split(",")[0].split(":")[0].strip()
    return None


def read_cache(folder):
    cache = {}
    with open(os.path.join(folder, "CMakeCache.txt"), encoding="utf-8") as lines:
        for line in lines:
            if line.startswith(("#", "//")) or "=" not in line or ":" not in line.split("=")[0]:
                continue
            key, value = line.rstrip("\n").split("=", 1)
            cache[key.split(":")[0]] = value
    return cache


def configure(preset, scratch):
    folder = os.path.join(scratch, preset)
    trace = os.path.join(scratch, preset + ".json")
    # With a Debian machine's own PATH, as a fresh one has it: a program of
    # another origin earlier on this one's PATH would hide Debian's.
    environment = dict(os.environ, PATH="/usr/sbin:/usr/bin:/sbin:/bin")
    result = subprocess.run(["cmake", "--preset", preset, "-B", folder, "--trace-format=json-v1",
                             "--trace-expand", "--trace-redirect=" + trace],
                            cwd=ROOT, capture_output=True, text=True, env=environment)
    if result.returncode != 0:
        sys.stdout.write(result.stdout + result.stderr)
        raise SystemExit(f"error: the {preset} preset does not configure on this machine")
    return folder, trace


def findings(folder, trace):
    """(what, where, required, path) for each thing the configure found."""
    cache = read_cache(folder)
    found = []
    # The finds that a REQUIRED find_package or pkg_check_modules makes
    # inside it are required with it: (frame, required) of those open.
    enclosing = []
    with open(trace, encoding="utf-8") as lines:
        for line in lines:
            call = json.loads(line)
            command = call.get("cmd", "").lower()
            args = call.get("args", [])
            frame = call.get("frame", 0)
            while enclosing and enclosing[-1][0] >= frame:
                enclosing.pop()
            if not args:
                continue
            where = f"{os.path.relpath(call['file'], ROOT)}:{call['line']}"
            required = ("REQUIRED" in args or any(outer for _, outer in enclosing)
                        or args[0] in ("CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER", "CMAKE_MAKE_PROGRAM"))
            if command == "find_package" or command in PKG_CHECKS:
                enclosing.append((frame, required))
            paths = []
            if command in FINDS:
                value = cache.get(args[0], "")
                if value and not value.endswith("NOTFOUND"):
                    # find_path gives the folder that holds the file it looked for.
                    names = [a for a in args[1:] if a != "NAMES"][:1]
                    if command == "find_path" and names:
                        value = os.path.join(value, names[0].split(";")[0])
                    paths.append(value)
                what = f"{command}({args[0]})"
            elif command == "find_package":
                directory = cache.get(args[0] + "_DIR", "")
                if directory and not directory.endswith("NOTFOUND") and os.path.isdir(directory):
                    for name in sorted(os.listdir(directory)):
                        if name.lower().endswith(("config.cmake", "-config.cmake")):
                            paths.append(os.path.join(directory, name))
                            break
                what = f"find_package({args[0]})"
            elif command in PKG_CHECKS:
                what = f"{command}({args[0]})"
                for module in args[1:]:
                    if module in PKG_OPTIONS or not module:
                        continue
                    name = module.split("<")[0].split(">")[0].split("=")[0]
                    result = subprocess.run(["pkg-config", "--variable=pcfiledir", name],
                                            capture_output=True, text=True)
                    if result.returncode == 0:
                        paths.append(os.path.join(result.stdout.strip(), name + ".pc"))
            else:
                continue
            for path in paths:
                found.append((what, where, required, path))
    return found


def check(preset, found, needs, uses, dpkg):
    depends, provides, essential = dpkg
    everyone = closure(needs | uses | essential, depends, provides)
    needed = closure(needs | essential, depends, provides)
    problems = []
    owners = {}
    for what, where, required, path in found:
        if path not in owners:
            owners[path] = owner(path)
        package = owners[path]
        if package is None:
            # Not a package's: the build's own files, or what a person put there.
            if not (path.startswith(ROOT) or path.startswith("/tmp")):
                problems.append(f"{what} at {where} found {path}, which no Debian package installed")
            continue
        if package not in everyone:
            problems.append(f"{package}: {what} at {where} found {path}, and no row of the "
                            f"{preset} preset names {package} or a package that brings it")
        elif required and package not in needed:
            problems.append(f"{package}: {what} at {where} is REQUIRED, but {package} is only "
                            f"among what the {preset} preset uses when there")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--leave-out", action="append", default=[], metavar="PRESET=PACKAGE")
    parser.add_argument("presets", nargs="*", default=PRESETS)
    options = parser.parse_args()
    dpkg = installed_packages()
    scratch = tempfile.mkdtemp(prefix="koltra2-package-lists.")
    failed = False
    try:
        results = {}
        for preset in options.presets:
            folder, trace = configure(preset, scratch)
            found = findings(folder, trace)
            needs, uses = table("preset_packages", preset), table("preset_uses", preset)
            results[preset] = (found, needs, uses)
            problems = check(preset, found, needs, uses, dpkg)
            packages = sorted({owner(path) or path for _, _, _, path in found})
            print(f"== {preset}: {len(found)} finds, from {', '.join(packages)}")
            for problem in problems:
                print(f"error: {preset}: {problem}")
            failed |= bool(problems)
        for leave_out in options.leave_out:
            preset, package = leave_out.split("=", 1)
            if preset not in results:
                found = findings(*configure(preset, scratch))
                results[preset] = (found, table("preset_packages", preset),
                                   table("preset_uses", preset))
            found, needs, uses = results[preset]
            problems = check(preset, found, needs - {package}, uses - {package}, dpkg)
            if any(problem.startswith(package + ":") for problem in problems):
                print(f"== {preset} without {package}: fails as it should:")
                for problem in problems:
                    print(f"   {problem}")
            else:
                print(f"error: {preset} without {package} passes: the check cannot tell")
                failed = True
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failed:
        raise SystemExit("error: a preset finds what its rows in scripts/lib.sh do not name")
    print("== every preset's finds are in its rows of scripts/lib.sh")


if __name__ == "__main__":
    main()
