#!/usr/bin/env python3
"""Times torvane-number against nl and cat on a generated text.

A seeded text (2,000,000 lines by default: about 20% empty, about 5% of blanks and tabs only, the
rest words of varied length, LF breaks) is written to a temporary folder. Every command reads that
file and writes its standard output to a file in the same folder, which is truncated before each
run outside the timing. torvane-number runs with --eol lf, so that its output and that of
nl -ba -d '' -w7 -s '. ' are the same bytes (checked once). The commands run in turns, several runs
each, under torvane-measure-run (built beside torvane-number from bench/). The report gives the
median and the fastest wall time, the median processor time (user + system), the largest peak
resident memory of the runs, the ratios the tool is held to by wall time and by processor time,
and whether each target is met (judged by wall time).

Usage: bench/cli_bench.py [--bin PATH] [--lines N] [--runs N] [--seed N] [--dir DIR] [--keep]
"""

import argparse
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile


def generate(path, lines, seed):
    rng = random.Random(seed)
    letters = "abcdefghijklmnopqrstuvwxyz"
    words = ["".join(rng.choice(letters) for _ in range(rng.randint(1, 12))) for _ in range(5000)]
    blanks = [" ", "  ", "\t", " \t ", "    ", "\t\t"]
    with open(path, "w", encoding="ascii", newline="\n") as out:
        chunk = []
        for _ in range(lines):
            r = rng.random()
            if r < 0.20:
                chunk.append("")
            elif r < 0.25:
                chunk.append(rng.choice(blanks))
            else:
                indent = "    " * rng.randint(0, 2) if rng.random() < 0.3 else ""
                chunk.append(indent + " ".join(rng.choices(words, k=rng.randint(1, 14))))
            if len(chunk) == 10000:
                out.write("\n".join(chunk) + "\n")
                chunk = []
        if chunk:
            out.write("\n".join(chunk) + "\n")


def run_once(measure, argv, output_path):
    """Runs argv with standard output into output_path; returns (wall, cpu seconds, peak KiB)."""
    result = subprocess.run([measure, output_path] + argv, stdout=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed with status {result.returncode}")
    wall, user, system, peak = result.stdout.split()
    return float(wall), float(user) + float(system), int(peak)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(here, "..", "build", "bin", "torvane-number"),
                        help="torvane-number; torvane-measure-run is looked for beside it")
    parser.add_argument("--lines", type=int, default=2_000_000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--dir", default=None, help="where the temporary folder is made")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    tool = os.path.abspath(args.bin)
    measure = os.path.join(os.path.dirname(tool), "torvane-measure-run")
    for program in (tool, measure):
        if not os.access(program, os.X_OK):
            sys.exit(f"no executable at {program}; build the project (with Google Benchmark "
                     f"installed) or pass --bin")
    work = tempfile.mkdtemp(prefix="torvane-bench-", dir=args.dir)
    try:
        text = os.path.join(work, "input.txt")
        generate(text, args.lines, args.seed)
        size = os.path.getsize(text)
        width = len(str(args.lines))

        commands = {
            "number": [tool, "--eol", "lf", text],
            "remove": [tool, "--eol", "lf", "--empty", "remove", text],
            "nl": ["nl", "-ba", "-d", "", f"-w{width}", "-s", ". ", text],
            "cat": ["cat", text],
            # Not a target: the same copy through a buffer in user space, which cat (copying
            # inside the kernel with copy_file_range) does without.
            "dd": ["dd", f"if={text}", "bs=256K", "status=none"],
        }
        outputs = {name: os.path.join(work, f"out-{name}.txt") for name in commands}

        # One untimed run each warms the page cache and checks that nl and the tool agree.
        for name, argv in commands.items():
            run_once(measure, argv, outputs[name])
        if not filecmp.cmp(outputs["number"], outputs["nl"], shallow=False):
            sys.exit("torvane-number and nl disagree on the generated text")

        wall = {name: [] for name in commands}
        cpu = {name: [] for name in commands}
        peak = {name: 0 for name in commands}
        for _ in range(args.runs):
            for name, argv in commands.items():
                seconds, cpu_seconds, kib = run_once(measure, argv, outputs[name])
                wall[name].append(seconds)
                cpu[name].append(cpu_seconds)
                peak[name] = max(peak[name], kib)
        wall_median = {name: statistics.median(values) for name, values in wall.items()}
        cpu_median = {name: statistics.median(values) for name, values in cpu.items()}

        print(f"input:   {args.lines:,} lines, {size:,} bytes, LF breaks, seed {args.seed}")
        print(f"output:  every command's standard output goes to a file in {work}")
        print(f"         (same file system as the input; truncated before each run, untimed)")
        print(f"runs:    {args.runs} of each command, in turns, after one untimed run each")
        print(f"load:    {os.getloadavg()[0]:.2f} (one-minute load average at the end)")
        print()
        print(f"{'command':54} {'wall median':>11} {'fastest':>8} {'cpu median':>10} {'peak RSS':>10}")
        for name, argv in commands.items():
            shown = " ".join(repr(a) if a in ("", ". ") else
                             "if=input.txt" if a.startswith("if=") else os.path.basename(a)
                             for a in argv)
            print(f"{shown:54} {wall_median[name] * 1000:9.1f}ms {min(wall[name]) * 1000:6.1f}ms "
                  f"{cpu_median[name] * 1000:8.1f}ms {peak[name] / 1024:8.1f}MiB")
        print()

        def ratio(a, b, median):
            return median[a] / median[b]

        memory = max(peak["number"], peak["remove"]) * 1024 / size
        checks = [
            ("nl / torvane-number", ratio("nl", "number", wall_median),
             ratio("nl", "number", cpu_median), "at least 3x", lambda r: r >= 3),
            ("torvane-number / cat", ratio("number", "cat", wall_median),
             ratio("number", "cat", cpu_median), "at most 2.5x", lambda r: r <= 2.5),
            ("--empty remove / --empty number", ratio("remove", "number", wall_median),
             ratio("remove", "number", cpu_median), "at most 1.2x", lambda r: r <= 1.2),
        ]
        print(f"{'dd (copy through user space) / cat':34} "
              f"{ratio('dd', 'cat', wall_median):6.2f}x {ratio('dd', 'cat', cpu_median):6.2f}x"
              f"   for reference")
        print(f"{'ratio':34} {'wall':>7} {'cpu':>7}   target")
        for label, by_wall, by_cpu, target, ok in checks:
            print(f"{label:34} {by_wall:6.2f}x {by_cpu:6.2f}x   {target:13} "
                  f"{'met' if ok(by_wall) else 'NOT met'} (wall)")
        print(f"{'peak RSS / input size':34} {memory:6.2f}x {'':7}   {'at most 3x':13} "
              f"{'met' if memory <= 3 else 'NOT met'}")
    finally:
        if args.keep:
            print(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
