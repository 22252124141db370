#!/usr/bin/python3
"""Start-up of the tool against a plain Qt window with 300 controls, side by side.

Each program is started N times, alternating, under one X server (Xvfb, started here
through xvfb-run unless --platform offscreen or a DISPLAY is given). The time is from just
before the process is started to the first expose of its main window, as noted by the
probe plugin (startup_probe) with the same monotonic clock; peak memory is the maximum
resident set size the kernel reports for the ended process (wait4). The probe ends each
program right after its first frame, so both are measured to the same point.

    bench/startup/bench_startup.py --build build [--runs 7] [--platform xcb|offscreen]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def run_once(command, cwd, env):
    start = time.monotonic_ns()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    # wait4 gives the child's own peak RSS; read stderr first so a chatty program never blocks.
    err = proc.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    exposed = None
    for line in err.splitlines():
        if line.startswith("startup-probe "):
            fields = dict(f.split("=", 1) for f in line.split()[1:])
            exposed = int(fields["exposed-ns"])
    if proc.returncode != 0:
        raise SystemExit("%s: exit status %d\n%s" % (command[0], proc.returncode, err))
    if exposed is None:
        raise SystemExit("%s: the main window was never exposed (exit %d)\n%s"
                         % (command[0], proc.returncode, err))
    cpu = (usage.ru_utime + usage.ru_stime) * 1000.0
    return (exposed - start) / 1e6, usage.ru_maxrss / 1024.0, cpu


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"),
                    help="build tree configured with -DVQM_BUILD_BENCH=ON (default: build/)")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--platform", choices=("xcb", "offscreen"), default="xcb")
    ap.add_argument("--warmup", type=int, default=1, help="discarded starts of each program first")
    ap.add_argument("--also", metavar="PROGRAM", action="append", default=[],
                    help="another build of vqm7740gui measured in the same run (e.g. an "
                         "older one, for before/after figures)")
    args = ap.parse_args()

    if args.platform == "xcb" and not os.environ.get("DISPLAY") and not os.environ.get("VQM_BENCH_IN_XVFB"):
        env = dict(os.environ, VQM_BENCH_IN_XVFB="1")
        os.execvpe("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24",
                                sys.executable, os.path.abspath(__file__)] + sys.argv[1:], env)

    build = os.path.abspath(args.build)
    tool = os.path.join(build, "src", "gui", "vqm7740gui")
    reference = os.path.join(build, "bench", "startup_reference")
    plugins = os.path.join(build, "bench", "plugins")
    for f in (tool, reference, os.path.join(plugins, "generic")):
        if not os.path.exists(f):
            raise SystemExit("missing %s: configure with -DVQM_BUILD_BENCH=ON and build "
                             "vqm7740gui, startup_reference and startup_probe" % f)

    base = dict(os.environ, QT_QPA_PLATFORM=args.platform, QT_PLUGIN_PATH=plugins,
                VQM7740_LINK="sim")
    base.pop("QT_QPA_GENERIC_PLUGINS", None)
    with tempfile.TemporaryDirectory(prefix="vqm-startup-") as start_dir:
        # The tool reads its address map, defaults and pictures from its start directory.
        data = os.path.join(SOURCE, "data")
        for name in os.listdir(data):
            path = os.path.join(data, name)
            if os.path.isfile(path):
                shutil.copy(path, start_dir)
        programs = [
            ("reference (300 controls)", [reference],
             dict(base, QT_QPA_GENERIC_PLUGINS="startupprobe:ReferenceWindow")),
            ("vqm7740gui", [tool], dict(base, QT_QPA_GENERIC_PLUGINS="startupprobe:MainForm")),
        ]
        for other in args.also:
            programs.append((os.path.basename(other), [os.path.abspath(other)],
                             dict(base, QT_QPA_GENERIC_PLUGINS="startupprobe:MainForm")))
        results = {name: ([], [], []) for name, _, _ in programs}
        for i in range(args.warmup + args.runs):
            for name, cmd, env in programs:
                measured = run_once(cmd, start_dir, env)
                if i >= args.warmup:
                    for column, value in zip(results[name], measured):
                        column.append(value)

    print("platform %s, %d starts each (alternating, after %d discarded), load average %s"
          % (args.platform, args.runs, args.warmup, " ".join("%.2f" % x for x in os.getloadavg())))
    print("medians; CPU is user + system time of the whole run, exit included")
    print("%-26s %14s %14s %9s   %s" % ("program", "to expose (ms)", "peak RSS (MB)", "CPU (ms)",
                                        "all times to expose (ms)"))
    medians = {}
    for name, _, _ in programs:
        medians[name] = [statistics.median(column) for column in results[name]]
        print("%-26s %14.1f %14.1f %9.1f   %s" % (name, *medians[name],
                                                  " ".join("%.0f" % t for t in results[name][0])))
    ref = medians[programs[0][0]]
    for name, _, _ in programs[1:]:
        m = medians[name]
        print("ratio %s/reference: time to expose %.2f x, peak RSS %.2f x, CPU %.2f x"
              % (name, m[0] / ref[0], m[1] / ref[1], m[2] / ref[2]))


if __name__ == "__main__":
    main()
