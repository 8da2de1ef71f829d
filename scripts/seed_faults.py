#!/usr/bin/env python3
"""Seeds faults into console/ and holdings/, one at a time, and tells which no test catches.

Each fault of a fixed set is made on each changed line: a comparison moved by one (< and <=,
> and >=), == and !=, && and ||, an integer constant one up and one down, a condition negated, a
returned value changed, a statement removed. Each is built in a build folder of its own (one for
each worker, several at once), and the suites that can see it run on it, the fast ones first and
the rest only for the faults those leave; a suite that does not end in its time is ended, and the
fault counts as caught. The faults that scripts/equivalent_faults.txt lists are left out. What is
found is kept in the state file as it goes, so that a run that stops goes on where it stopped.

    scripts/seed_faults.py                      the lines changed since main, else by the last commit
    scripts/seed_faults.py --base COMMIT        the lines changed since COMMIT
    scripts/seed_faults.py holdings/numbers.cpp every line of the files named
    scripts/seed_faults.py --list ...           the faults only, without building them

Python 3 and the project's own build needs only; the Windows files need MinGW-w64 and Wine
(scripts/test-windows.sh), and are left out, with a line that says so, where these are missing.
"""

import argparse
import hashlib
import json
import os
import resource
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EQUIVALENTS = os.path.join(ROOT, "scripts", "equivalent_faults.txt")
SOURCE_DIRS = ("console/", "holdings/")

# The suites, fastest first, each with what it is given beside the build. failure_tests, the
# slowest and the heaviest, runs only for the faults that every other suite leaves.
NATIVE_SUITES = ["unit_tests", "e2e_tests", "descriptor_tests", "terminal_wait_tests",
                 "allocation_failure_tests", "holdings_replay", "dialogue_replay", "failure_tests"]
REPLAY_INPUTS = {"holdings_replay": "fuzz/regressions/holdings",
                 "dialogue_replay": "fuzz/regressions/dialogue"}
HEAVY_SUITES = {"failure_tests"}
# The most faults of one file that one worker takes at a time.
BATCH = 16
# The largest file a suite may write: the tests' own largest stand 5 GiB into a sparse file.
FILE_LIMIT = 6 << 30
# A worker's whole build, three of which run at once.
WHOLE_BUILDS = 3
ALL_PROCESSORS = ["--parallel", str(max(1, (os.cpu_count() or 2) // WHOLE_BUILDS))]
# What starts a command without address randomization, where the system allows it: Wine without
# its preloader finds an address a Windows process needs under its loader's heap about once in a
# thousand starts, and making a prefix starts many processes. The test programs turn it off for
# the runs they start themselves.
FIXED_ADDRESSES = (["setarch", os.uname().machine, "-R"]
                   if shutil.which("setarch") and subprocess.run(
                       ["setarch", os.uname().machine, "-R", "true"],
                       capture_output=True).returncode == 0 else [])


# ---- Which lines ------------------------------------------------------------------------------

def git(*args):
    return subprocess.run(["git", *args], cwd=ROOT, check=True, capture_output=True,
                          text=True).stdout


def default_base():
    """The commit the change not yet on main starts from; the last commit's parent on main."""
    head = git("rev-parse", "HEAD").strip()
    try:
        main = git("rev-parse", "--verify", "-q", "main").strip()
    except subprocess.CalledProcessError:
        main = ""
    if main and main != head:
        return git("merge-base", "main", "HEAD").strip()
    if git("status", "--porcelain", "--", *SOURCE_DIRS).strip():
        return head
    return head + "~1"


def changed_lines(base):
    """{file: set of line numbers} of the lines of console/ and holdings/ changed since base."""
    diff = git("diff", "-U0", "--no-color", base, "--", *SOURCE_DIRS)
    lines = {}
    current = None
    for row in diff.splitlines():
        if row.startswith("+++ "):
            current = row[6:] if row.startswith("+++ b/") else None
        elif row.startswith("@@") and current is not None:
            match = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", row)
            start, count = int(match.group(1)), int(match.group(2) or "1")
            lines.setdefault(current, set()).update(range(start, start + count))
    return {f: l for f, l in lines.items() if f.endswith((".cpp", ".h"))}


# ---- Which faults -----------------------------------------------------------------------------

def code_only(lines):
    """Each line with its comments and the insides of its literals blanked, so that a fault is
    only ever made in code. Keeps every position where it was."""
    result = []
    in_block = False
    for line in lines:
        out = list(line)
        i = 0
        while i < len(line):
            if in_block:
                end = line.find("*/", i)
                stop = len(line) if end < 0 else end + 2
                for k in range(i, stop):
                    out[k] = " "
                in_block = end < 0
                i = stop
                continue
            c = line[i]
            if line.startswith("//", i):
                for k in range(i, len(line)):
                    out[k] = " "
                break
            if line.startswith("/*", i):
                in_block = True
                continue
            if c in "\"'":
                # A digit separator is no character literal: 1'000.
                if c == "'" and i > 0 and line[i - 1].isalnum() and i + 1 < len(line) and \
                        line[i + 1].isalnum():
                    i += 1
                    continue
                k = i + 1
                while k < len(line) and line[k] != c:
                    k += 2 if line[k] == "\\" else 1
                for m in range(i + 1, min(k, len(line))):
                    out[m] = " "
                i = k + 1
                continue
            i += 1
        result.append("".join(out))
    return result


OPERATOR_SWAPS = [
    ("comparison", r"(?<=\s)(<=|>=|<|>)(?=\s)", {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}),
    ("equality", r"(?<=\s)(==|!=)(?=\s)", {"==": "!=", "!=": "=="}),
    ("logic", r"(?<=\s)(&&|\|\|)(?=\s)", {"&&": "||", "||": "&&"}),
]
INTEGER = re.compile(r"(?<![\w.'])(\d[\d']*)([uU]?[lL]{0,2}[uU]?)(?![\w.'])")
CONDITION = re.compile(r"\b(if|while)\s*\(")
# A declaration, whose removal could not build: a type, then the name it declares.
DECLARATION = re.compile(r"^\s*(?:const\s+|constexpr\s+|static\s+|inline\s+)*"
                         r"[A-Za-z_][\w:]*(?:<[^;]*>)?[\s*&]+[*&]*[A-Za-z_]\w*\s*(?:=|\(|\{|;|\[)")


def matching_paren(code, open_at):
    depth = 0
    for k in range(open_at, len(code)):
        if code[k] == "(":
            depth += 1
        elif code[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def faults_of_line(line, code, previous_code):
    """The faults made on one line: (kind, the line with the fault)."""
    stripped = code.strip()
    if not stripped or stripped.startswith("#") or stripped.startswith("static_assert") or \
            stripped.startswith("assert("):
        return []
    made = []
    for kind, pattern, swap in OPERATOR_SWAPS:
        for match in re.finditer(pattern, code):
            op = match.group(1)
            made.append((kind, line[:match.start()] + swap[op] + line[match.end():]))
    for match in INTEGER.finditer(code):
        digits = match.group(1)
        value = int(digits.replace("'", ""))
        for changed in (value + 1, value - 1):
            if changed < 0:
                continue
            made.append(("constant", line[:match.start(1)] + str(changed) + line[match.end(1):]))
    for match in CONDITION.finditer(code):
        open_at = match.end() - 1
        close_at = matching_paren(code, open_at)
        if close_at < 0:
            continue
        inner = line[open_at + 1:close_at]
        made.append(("negation", line[:open_at + 1] + "!(" + inner + ")" + line[close_at:]))
    returned = re.match(r"(\s*)return (.+);\s*$", code)
    if returned:
        value = returned.group(2).strip()
        replacement = {"true": "false", "false": "true"}.get(value, "{}")
        if value not in ("{}", "nullptr") and not INTEGER.fullmatch(value):
            made.append(("return", returned.group(1) + "return " + replacement + ";"))
    starts_statement = previous_code.rstrip().endswith((";", "{", "}", ":", ")")) or \
        not previous_code.strip()
    if stripped.endswith(";") and starts_statement and stripped.count("(") == \
            stripped.count(")") and "{" not in stripped and "}" not in stripped and \
            not DECLARATION.match(code) and \
            not stripped.startswith(("return", "case ", "default", "using ", "namespace",
                                     "struct ", "class ", "enum ", "template", "friend ")):
        made.append(("removal", line[:len(line) - len(line.lstrip())] + ";"))
    return [(kind, text) for kind, text in made if text != line]


def fault_id(path, kind, original, mutated, occurrence):
    key = "\0".join([path, kind, original.strip(), mutated.strip(), str(occurrence)])
    return hashlib.sha1(key.encode()).hexdigest()[:12]


def faults_in(path, wanted_lines):
    with open(os.path.join(ROOT, path), encoding="utf-8") as handle:
        lines = handle.read().split("\n")
    code = code_only(lines)
    faults = []
    seen = {}
    previous = ""
    for number, (line, line_code) in enumerate(zip(lines, code), start=1):
        if wanted_lines is None or number in wanted_lines:
            for kind, mutated in faults_of_line(line, line_code, previous):
                occurrence = seen.get((line.strip(), mutated.strip()), 0)
                seen[(line.strip(), mutated.strip())] = occurrence + 1
                faults.append({"id": fault_id(path, kind, line, mutated, occurrence),
                               "file": path, "line": number, "kind": kind,
                               "original": line, "mutated": mutated})
        if line_code.strip():
            previous = line_code
    return faults


# The heading in the equivalents file after which its rows are faults that no test here can show:
# left out of the run as the equivalent ones are, and counted apart from them.
UNSHOWN_HEADING = "# Faults that no test here can show"


def read_equivalents():
    """{id: (reason, shown)} of the faults that the run leaves out: those judged to change
    nothing that a user could see (shown), and those that no test here can show."""
    equivalents = {}
    shown = True
    if os.path.exists(EQUIVALENTS):
        with open(EQUIVALENTS, encoding="utf-8") as handle:
            for row in handle:
                if row.startswith(UNSHOWN_HEADING):
                    shown = False
                if row.strip() and not row.startswith("#"):
                    parts = row.rstrip("\n").split(None, 2)
                    equivalents[parts[0]] = (parts[2] if len(parts) > 2 else "", shown)
    return equivalents


# ---- Building and running ---------------------------------------------------------------------

def windows_file(path):
    return path.endswith("_windows.cpp")


def both_builds_file(path):
    """Whether the Windows build compiles the file too: a fault that the native suites leave
    there may be in a part that only Windows takes, such as the console's own output."""
    return not windows_file(path) and not path.endswith("_posix.cpp")


class Worker:
    """A copy of the checkout and a build of it, in which one fault at a time is made."""

    def __init__(self, folder, number, windows):
        self.source = os.path.join(folder, f"source-{number}")
        # A Windows worker's build is a cross build: its folder is named apart, so that a native
        # worker of the same number in a later run never finds its cache.
        self.build = os.path.join(folder, f"{'windows-' if windows else ''}build-{number}")
        self.windows = windows
        self.wine_build = os.path.join(folder, f"wine-{number}")
        self.log = os.path.join(folder, f"worker-{number}.log")
        self.temporary = os.path.join(folder, f"temporary-{number}")
        # A Wine prefix of the worker's own: workers that made one prefix at once would race
        # each other's first start, and a suite could find its system files half written.
        self.wine_prefix = os.path.join(folder, f"wine-prefix-{number}")

    def run(self, command, cwd=None, timeout=None, env=None, files_limited=False):
        """Runs `command`, its output to the worker's log; ends its whole process group when it
        takes longer than `timeout`. A suite's files are limited in size, so that a fault that
        writes for ever fills no disk. Returns its status, or None when it was ended."""
        def limit_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))
        if files_limited:
            env = dict(env or os.environ, TMPDIR=self.temporary)
        with open(self.log, "a") as log:
            log.write("$ " + " ".join(command) + "\n")
            log.flush()
            process = subprocess.Popen(command, cwd=cwd, stdout=log, stderr=log,
                                       stdin=subprocess.DEVNULL, start_new_session=True,
                                       env=env, preexec_fn=limit_files if files_limited else None)
            try:
                return process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                return None

    def prepare(self, whole):
        """Copies the checkout and builds it whole; `whole` is held while it builds with a share
        of the processors, so that the workers' first builds come a few at a time."""
        # Only what differs from the checkout is written, and stamped as new: a copy left with
        # a fault in it by a run that was stopped is mended, and its build then made again.
        files = git("ls-files", "-z").split("\0")
        for name in files:
            if not name or not os.path.isfile(os.path.join(ROOT, name)):
                continue
            with open(os.path.join(ROOT, name), "rb") as handle:
                content = handle.read()
            target = os.path.join(self.source, name)
            if os.path.isfile(target):
                with open(target, "rb") as handle:
                    if handle.read() == content:
                        continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as handle:
                handle.write(content)
            os.chmod(target, os.stat(os.path.join(ROOT, name)).st_mode)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        if self.windows:
            status = self.run(["cmake", "-S", self.source, "-B", self.build, *generator,
                               "-DCMAKE_TOOLCHAIN_FILE=" +
                               os.path.join(self.source, "cmake/toolchains/mingw-w64-x86_64.cmake"),
                               "-DCMAKE_BUILD_TYPE=Release", "-DHOLDING_VALUE_ASSERTIONS=ON",
                               "-DHOLDING_VALUE_BENCHMARKS=OFF", "-DBUILD_TESTING=OFF"])
            with whole:
                status = status or self.run(["cmake", "--build", self.build, *ALL_PROCESSORS])
            status = status or self.run([
                "cmake", "-S", self.source, "-B", self.wine_build, *generator,
                "-DHOLDING_VALUE_BENCHMARKS=OFF",
                "-DHOLDING_VALUE_WINDOWS_PROGRAM=" + os.path.join(self.build, "holding-value.exe")])
            with whole:
                status = status or self.run(["cmake", "--build", self.wine_build, *ALL_PROCESSORS,
                                             "--target", "e2e_tests", "wine_console_tests"])
        else:
            status = self.run(["cmake", "-S", self.source, "-B", self.build, *generator,
                               "-DCMAKE_BUILD_TYPE=Release", "-DHOLDING_VALUE_ASSERTIONS=ON",
                               "-DHOLDING_VALUE_BENCHMARKS=OFF"])
            with whole:
                status = status or self.run(["cmake", "--build", self.build, *ALL_PROCESSORS])
        if status != 0:
            raise RuntimeError(f"the unchanged checkout does not build: see {self.log}")
        if self.windows:
            # The prefix is made on Wine's first start, which the suite's tests must not race.
            self.run([*FIXED_ADDRESSES, "wine", "cmd", "/c", "exit"], env=self.wine_environment())
            # Wine goes on setting a new prefix up after that command; its server ends once all
            # of that is done.
            self.run(["wineserver", "-w"], env=self.wine_environment())

    def wine_environment(self):
        return dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                    WINEPREFIX=self.wine_prefix)

    def suites(self):
        if self.windows:
            return ["wine"]
        return NATIVE_SUITES

    def run_suite(self, suite, timeout):
        """Whether `suite` passes on the build as it is now; None when it was ended. Its
        temporary files go to a folder of the worker's own, emptied after it, so that a suite
        ended in its time leaves nothing behind."""
        shutil.rmtree(self.temporary, ignore_errors=True)
        os.makedirs(self.temporary)
        try:
            return self.run_suite_in(suite, timeout)
        finally:
            shutil.rmtree(self.temporary, ignore_errors=True)

    def run_suite_in(self, suite, timeout):
        if suite == "wine":
            status = self.run(["ctest", "--test-dir", self.wine_build, "-L", "wine",
                               "--stop-on-failure", "--parallel", "2"], timeout=timeout,
                              env=self.wine_environment(), files_limited=True)
        elif suite in REPLAY_INPUTS:
            status = self.run([os.path.join(self.build, "tests", suite),
                               os.path.join(self.source, REPLAY_INPUTS[suite])],
                              cwd=os.path.join(self.build, "tests"), timeout=timeout,
                              files_limited=True)
        else:
            status = self.run([os.path.join(self.build, "tests", suite), "--gtest_fail_fast",
                               "--gtest_brief=1"],
                              cwd=os.path.join(self.build, "tests"), timeout=timeout,
                              files_limited=True)
        return None if status is None else status == 0

    def set_file(self, path, text):
        target = os.path.join(self.source, path)
        with open(target, "w", encoding="utf-8") as handle:
            handle.write(text)
        # Newer than anything built before it, however soon after the last write.
        stamp = max(time.time_ns(), os.stat(target).st_mtime_ns + 1_000_000)
        os.utime(target, ns=(stamp, stamp))

    def build_now(self, timeout):
        # A fault's build compiles a file or two and links the suites: two jobs, so that the
        # workers together ask for no more than the machine has.
        return self.run(["cmake", "--build", self.build, "--parallel", "2"], timeout=timeout) == 0


def try_fault(worker, fault, timeouts, heavy, stop):
    """Makes `fault` in the worker's copy, builds it and runs the suites that can see it until one
    fails. Returns (outcome, suite): caught, hung, left or not built."""
    path = os.path.join(worker.source, fault["file"])
    with open(path, encoding="utf-8") as handle:
        original = handle.read()
    lines = original.split("\n")
    lines[fault["line"] - 1] = fault["mutated"]
    worker.set_file(fault["file"], "\n".join(lines))
    try:
        if not worker.build_now(timeout=1800):
            return "not built", ""
        for suite in worker.suites():
            if stop.is_set():
                return None, ""
            if suite in HEAVY_SUITES:
                with heavy:
                    passed = worker.run_suite(suite, timeouts[suite])
            else:
                passed = worker.run_suite(suite, timeouts[suite])
            if passed is None:
                return "hung", suite
            if not passed:
                return "caught", suite
        return "left", ""
    finally:
        worker.set_file(fault["file"], original)


# ---- The run ----------------------------------------------------------------------------------

def describe(fault):
    return f"{fault['file']}:{fault['line']}: [{fault['kind']} {fault['id']}] " \
           f"{fault['original'].strip()}  ->  {fault['mutated'].strip()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="*", help="files of console/ or holdings/, every line")
    parser.add_argument("--base", help="the commit whose later changes get faults")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) * 2 // 3),
                        help="faults built and tested at once")
    parser.add_argument("--windows-jobs", type=int, default=1,
                        help="workers for the Windows files, each with a MinGW build and Wine")
    parser.add_argument("--folder", default=os.path.join(ROOT, "build-faults"),
                        help="where the copies, builds and state are kept")
    parser.add_argument("--list", action="store_true", help="list the faults, build nothing")
    parser.add_argument("--again", action="store_true",
                        help="try the faults left by an earlier run again")
    args = parser.parse_args()

    if args.files:
        wanted = {}
        for name in args.files:
            if os.path.isdir(name):
                for folder, _, names in os.walk(name):
                    for file_name in names:
                        path = os.path.join(folder, file_name)
                        if path.endswith((".cpp", ".h")):
                            wanted[os.path.relpath(os.path.abspath(path), ROOT)] = None
            else:
                wanted[os.path.relpath(os.path.abspath(name), ROOT)] = None
    else:
        base = args.base or default_base()
        print(f"faults on the lines changed since {git('rev-parse', '--short', base).strip()}")
        wanted = changed_lines(base)
    faults = []
    for path in sorted(wanted):
        if not path.startswith(SOURCE_DIRS):
            sys.exit(f"{path} is not in console/ or holdings/")
        faults.extend(faults_in(path, wanted[path]))
    equivalents = read_equivalents()
    if args.list:
        for fault in faults:
            mark = ""
            if fault["id"] in equivalents:
                mark = "  (equivalent)" if equivalents[fault["id"]][1] else "  (no test can show)"
            print(describe(fault) + mark)
        print(f"{len(faults)} faults")
        return 0

    os.makedirs(args.folder, exist_ok=True)
    state_path = os.path.join(args.folder, "state.jsonl")
    done = {}
    if os.path.exists(state_path):
        with open(state_path) as handle:
            for row in handle:
                record = json.loads(row)
                done[record["id"]] = record
    if args.again:
        done = {k: v for k, v in done.items() if v["outcome"] != "left"}

    windows_tools = shutil.which("x86_64-w64-mingw32-g++") and shutil.which("wine")
    todo = [f for f in faults if f["id"] not in equivalents and f["id"] not in done]
    if not windows_tools:
        skipped = [f for f in todo if windows_file(f["file"])]
        if skipped:
            print(f"{len(skipped)} faults in Windows files left out: MinGW-w64 or Wine is missing")
        todo = [f for f in todo if not windows_file(f["file"])]
    print(f"{len(faults)} faults, {len(faults) - len(todo)} left out or found before, "
          f"{len(todo)} to try with {args.jobs} at once")

    lock = threading.Lock()
    whole = threading.Semaphore(WHOLE_BUILDS)
    heavy = threading.Semaphore(max(1, args.jobs // 3))
    stop = threading.Event()
    # Each worker takes a batch of one file's faults after another, so that its build recompiles
    # little between two of them; a file of many faults is shared out in batches, so that no
    # worker is left with a long file to itself at the end.
    by_file = {}
    for fault in todo:
        # With no native worker, a file of both builds goes to the Windows workers at once.
        windows = windows_file(fault["file"]) or (
            args.jobs == 0 and bool(windows_tools) and both_builds_file(fault["file"]))
        by_file.setdefault((windows, fault["file"]), []).append(fault)
    queue = []
    for key, batch in by_file.items():
        for first in range(0, len(batch), BATCH):
            queue.append((key, batch[first:first + BATCH]))
    queue.sort(key=lambda item: -len(by_file[item[0]]))

    def work(number, windows):
        worker = Worker(args.folder, number, windows)
        try:
            worker.prepare(whole)
        except RuntimeError as error:
            print(error, flush=True)
            if not windows:
                with lock:
                    native_working[0] -= 1
            return
        # Each suite's time on the unchanged build; ten times that, and a minute at least, ends
        # a suite on a fault.
        timeouts = {}
        for suite in worker.suites():
            started = time.monotonic()
            if not worker.run_suite(suite, timeout=3600):
                # The faults this worker would take wait for the next run.
                print(f"{suite} fails on the unchanged checkout: see {worker.log}", flush=True)
                if not windows:
                    with lock:
                        native_working[0] -= 1
                return
            timeouts[suite] = max(60.0, 10 * (time.monotonic() - started))
        while not stop.is_set():
            with lock:
                index = next((k for k, (key, _) in enumerate(queue) if key[0] == windows), None)
                if index is None and windows and native_working[0] > 0:
                    batch = None
                elif index is None:
                    if not windows:
                        native_working[0] -= 1
                    return
                else:
                    _, batch = queue.pop(index)
            if batch is None:
                # The native workers may yet pass on faults that their suites leave.
                time.sleep(5)
                continue
            for fault in batch:
                outcome, suite = try_fault(worker, fault, timeouts, heavy, stop)
                if outcome is None:
                    if not windows:
                        with lock:
                            native_working[0] -= 1
                    return
                if outcome == "left" and not windows and windows_jobs and \
                        both_builds_file(fault["file"]):
                    with lock:
                        queue.append(((True, fault["file"]), [fault]))
                    continue
                record = dict(fault, outcome=outcome, suite=suite)
                with lock:
                    done[fault["id"]] = record
                    with open(state_path, "a") as handle:
                        handle.write(json.dumps(record) + "\n")
                    if outcome == "left":
                        print("left: " + describe(fault), flush=True)

    windows_jobs = args.windows_jobs if windows_tools and any(
        key[0] or both_builds_file(key[1]) for key, _ in queue) else 0
    # The native workers still at work, whose left faults may yet go to the Windows workers.
    native_working = [args.jobs]
    threads = [threading.Thread(target=work, args=(n, False)) for n in range(args.jobs)]
    threads += [threading.Thread(target=work, args=(args.jobs + n, True))
                for n in range(windows_jobs)]
    for thread in threads:
        thread.start()
    try:
        for thread in threads:
            thread.join()
    except KeyboardInterrupt:
        stop.set()
        print("stopping: the faults tried so far are kept")
        for thread in threads:
            thread.join()

    results = [done[f["id"]] for f in faults if f["id"] in done and f["id"] not in equivalents]
    left = [r for r in results if r["outcome"] == "left"]
    for record in left:
        print("left: " + describe(record))
    counts = {}
    for record in results:
        key = record["outcome"] + (f" by {record['suite']}" if record["suite"] else "")
        counts[key] = counts.get(key, 0) + 1
    judged = sum(1 for f in faults if f["id"] in equivalents and equivalents[f["id"]][1])
    unshown = sum(1 for f in faults if f["id"] in equivalents and not equivalents[f["id"]][1])
    print(f"made {len(faults)}; judged equivalent {judged}; no test here can show {unshown}; "
          f"not tried yet {len(faults) - judged - unshown - len(results)}")
    for key in sorted(counts):
        print(f"  {key}: {counts[key]}")
    print(f"left: {len(left)}")
    return 1 if left or stop.is_set() else 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
