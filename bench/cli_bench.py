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

The options beyond nl's defaults run on the same text beside nl with the matching options, whose
output is checked to be the same bytes: --step 3 and nl -i3, --pad zero and nl -n rz, --width 10
and nl -w10; --style alpha has no match in nl. --renumber runs on the numbered text (the default
run's output, which it must give back unchanged), against the default run on that same text.
Roman numerals stop at 3999, so --style roman runs on the text's first 3,999 lines, against the
default run on those, for reference only.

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

        numbered = os.path.join(work, "numbered.txt")
        short = os.path.join(work, "first-3999.txt")
        with open(text, encoding="ascii") as source, open(short, "w", encoding="ascii") as out:
            out.writelines(line for _, line in zip(range(3999), source))

        def nl(*options):
            return ["nl", "-ba", "-d", "", "-s", ". "] + list(options) + [text]

        commands = {
            "number": [tool, "--eol", "lf", text],
            "remove": [tool, "--eol", "lf", "--empty", "remove", text],
            "nl": nl(f"-w{width}"),
            "cat": ["cat", text],
            # Not a target: the same copy through a buffer in user space, which cat (copying
            # inside the kernel with copy_file_range) does without.
            "dd": ["dd", f"if={text}", "bs=256K", "status=none"],
            "step": [tool, "--eol", "lf", "--step", "3", text],
            "nl step": nl("-i3", f"-w{width}"),
            "zero": [tool, "--eol", "lf", "--pad", "zero", text],
            "nl zero": nl("-nrz", f"-w{width}"),
            "width": [tool, "--eol", "lf", "--width", "10", text],
            "nl width": nl("-w10"),
            "alpha": [tool, "--eol", "lf", "--style", "alpha", text],
            "number numbered": [tool, "--eol", "lf", numbered],
            "renumber": [tool, "--eol", "lf", "--renumber", numbered],
            "number 3999": [tool, "--eol", "lf", short],
            "roman 3999": [tool, "--eol", "lf", "--style", "roman", short],
        }
        outputs = {name: os.path.join(work, f"out-{name.replace(' ', '-')}.txt")
                   for name in commands}
        # Outputs that must be the same bytes.
        same = [("number", "nl"), ("step", "nl step"), ("zero", "nl zero"), ("width", "nl width"),
                ("renumber", "number")]

        # The numbered text, then one untimed run each warms the page cache and checks the outputs
        # that must agree.
        run_once(measure, commands["number"], numbered)
        for name, argv in commands.items():
            run_once(measure, argv, outputs[name])
        for a, b in same:
            if not filecmp.cmp(outputs[a], outputs[b], shallow=False):
                sys.exit(f"{' '.join(commands[a])} and {' '.join(commands[b])} disagree")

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
        print(f"         numbered.txt: the same numbered ({os.path.getsize(numbered):,} bytes); "
              f"first-3999.txt: its first 3,999 lines")
        print(f"output:  every command's standard output goes to a file in {work}")
        print(f"         (same file system as the input; truncated before each run, untimed)")
        print(f"runs:    {args.runs} of each command, in turns, after one untimed run each")
        print(f"load:    {os.getloadavg()[0]:.2f} (one-minute load average at the end)")
        print()
        print(f"{'command':62} {'wall median':>11} {'fastest':>8} {'cpu median':>10} {'peak RSS':>10}")
        for name, argv in commands.items():
            shown = " ".join(repr(a) if a in ("", ". ") else
                             "if=input.txt" if a.startswith("if=") else os.path.basename(a)
                             for a in argv)
            print(f"{shown:62} {wall_median[name] * 1000:9.1f}ms {min(wall[name]) * 1000:6.1f}ms "
                  f"{cpu_median[name] * 1000:8.1f}ms {peak[name] / 1024:8.1f}MiB")
        print()

        def ratio(a, b, median):
            return median[a] / median[b]

        def check(label, a, b, target, ok):
            return (label, ratio(a, b, wall_median), ratio(a, b, cpu_median), target, ok)

        def at_most(limit):
            return f"at most {limit}x", lambda r: r <= limit

        memory = max(peak["number"], peak["remove"]) * 1024 / size
        checks = [
            check("nl / torvane-number", "nl", "number", "at least 3x", lambda r: r >= 3),
            check("torvane-number / cat", "number", "cat", *at_most(2.5)),
            check("--empty remove / --empty number", "remove", "number", *at_most(1.2)),
            check("--step 3 / default", "step", "number", *at_most(1.15)),
            check("--pad zero / default", "zero", "number", *at_most(1.15)),
            check("--width 10 / default", "width", "number", *at_most(1.15)),
            check("--style alpha / default", "alpha", "number", *at_most(1.15)),
            check("--renumber / default (numbered)", "renumber", "number numbered",
                  *at_most(1.5)),
        ]
        beside_nl = [
            ("dd (copy through user space) / cat", "dd", "cat"),
            ("nl -i3 / --step 3", "nl step", "step"),
            ("nl -n rz / --pad zero", "nl zero", "zero"),
            ("nl -w10 / --width 10", "nl width", "width"),
            ("--style roman / default (3999)", "roman 3999", "number 3999"),
        ]
        for label, a, b in beside_nl:
            print(f"{label:34} {ratio(a, b, wall_median):6.2f}x {ratio(a, b, cpu_median):6.2f}x"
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
