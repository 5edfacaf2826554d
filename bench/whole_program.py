#!/usr/bin/env python3
"""The whole-program benchmark's driver (started by bench/whole_program.sh).

Zendrik and NZBGet (Debian's package) do the same work against the project's
loopback news server, each as a fresh process with a fresh data folder, in
three scenarios (--scenarios):

- large: the same generated 1 GB posting (10 files of 100,000,000 bytes and
  a 5 % PAR2 set, 1,475 articles of 700 KiB, yEnc), until it exits on its own:

    zendrik /connect NZB /quitwhendone      (QT_QPA_PLATFORM=offscreen)
    nzbget -c CONF NZB                      (standalone mode: it exits once
                                             the download, its par check and
                                             the move to the destination are done)

- many: N small NZBs at once (--collections, default 30 and 300), and
- queue: a start with a large saved queue of paused NZBs (--queue-nzbs);
  both described in bench/whole_program_many.py.

Per run it measures wall time (spawn to wait4), CPU time (user + sys from
wait4's rusage), peak RSS (ru_maxrss) and minor page faults (ru_minflt); from
the news server's timing log (--timing-log) the first article request, the
last article reply sent and the bytes sent; and for Zendrik the phases from
its own timestamps (ZENDRIK_PHASE_LOG, see src/foundation/PhaseMarks.h).
Every download is compared byte for byte with the generated files. It prints
medians of the runs, Zendrik and NZBGet side by side with the ratios, and
writes all figures to results.json in the work folder. ZENDRIK_BINARY names
another zendrik to measure (an older build, for a before-and-after table).

A Python driver rather than a C++ one: it only starts processes, reads
rusage (os.wait4), talks a few lines of NNTP and JSON-RPC and prints tables;
the heavy parts (postings, server, clients) are the real programs.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

from whole_program_many import (check_collections, run_many_nzbget, run_many_zendrik,
                                run_queue_nzbget, run_queue_zendrik, zendrik_many_args)
from whole_program_peers import (LOOPBACK, Failure, NewsServer, compare_files, now_ms,
                                 prepare_zendrik, run_nzbget, run_zendrik, say, warm_up,
                                 zendrik_env, zendrik_phases)


# --- Profile -----------------------------------------------------------------


def thread_cpu(pid):
    """CPU seconds per thread name of a running process."""
    ticks = os.sysconf("SC_CLK_TCK")
    out = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            stat = (task / "stat").read_text()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        out[task.name] = (name, (int(fields[11]) + int(fields[12])) / ticks)
    return out


def profile_zendrik(ctx, run, args, title):
    """One Zendrik run under `perf record` (cpu-clock samples with DWARF call
    graphs), with each thread's CPU time read from /proc while it runs."""
    data = run / "perf.data"
    perf = ["perf", "record", "-q", "-e", "cpu-clock", "-F", str(ctx.perf_frequency), "-g",
            "--call-graph", "dwarf,16384", "-o", str(data), "--"]
    t0 = now_ms()
    with open(run / "zendrik.out", "wb") as out:
        process = subprocess.Popen(perf + args, env=zendrik_env(run), cwd=run, stdout=out,
                                   stderr=subprocess.STDOUT)
        threads = {}
        child = None
        while process.poll() is None:
            if child is None:
                kids = Path(f"/proc/{process.pid}/task/{process.pid}/children")
                found = kids.read_text().split() if kids.exists() else []
                child = int(found[0]) if found else None
            if child is not None:
                try:
                    threads.update(thread_cpu(child))
                except OSError:
                    pass
            time.sleep(0.05)
    exit_ms = now_ms() - t0
    phases = zendrik_phases(run, t0, exit_ms)
    by_name = {}
    for name, seconds in threads.values():
        by_name.setdefault(name, [0, 0.0])
        by_name[name][0] += 1
        by_name[name][1] += seconds
    say(f"\nProfile of one Zendrik run, {title}: {data}")
    say("Thread CPU time (from /proc while running; the last ~50 ms are missing):")
    for name, (count, seconds) in sorted(by_name.items(), key=lambda x: -x[1][1]):
        say(f"  {name:<20} x{count:<3} {seconds:6.2f} s")
    say("Phases: " + ", ".join(f"{k} {v:.2f}" for k, v in phases.items()))
    report = ["perf", "report", "-i", str(data), "--stdio", "--no-children", "-g", "none"]
    for title, extra in (("Samples per thread", ["--sort", "pid", "--percent-limit", "0.5"]),
                         ("Top functions (self time, all threads)",
                          ["--sort", "comm,dso,sym", "--percent-limit", "0.4"]),
                         ("Top functions and their callers (inclusive time)",
                          ["--children", "--sort", "comm,sym", "--percent-limit", "4"])):
        say(f"\n{title}:")
        text = subprocess.run(report + extra, capture_output=True, text=True).stdout
        say("\n".join(l for l in text.splitlines() if l and not l.startswith("#")))
    say(f"\nMore: perf report -i {data} --no-children --sort comm,sym")


# --- The table ---------------------------------------------------------------


def median(runs, key, sub=None):
    values = [r[sub][key] if sub else r[key] for r in runs]
    return statistics.median(values) if values else float("nan")


def shown(value, width):
    return f"{value:{width}.2f}" if value == value else f"{'-':>{width}}"


def print_table(results, runs, manifest, title=""):
    say()
    data = [f for f in manifest["files"] if not f["name"].endswith(".par2")]
    par2 = len(manifest["files"]) - len(data)
    say(f"Whole program: {len(data)} data files of {sum(f['size'] for f in data) / 1e9:.1f} GB "
        f"and a PAR2 set of {par2} files ({manifest['articles']} articles), loopback news "
        f"server, medians of {runs}" + (f"; {title}" if title else ""))
    say(f"{'conn':>4}  {'':<28}{'Zendrik':>9}{'NZBGet':>9}{'Z/N':>7}")
    rows = [("wall s", "wall_s", True), ("CPU s (user+sys)", "cpu_s", True),
            ("peak RSS MiB", "rss_mib", True), ("page faults (minor) 1000s", "minor_faults_k", True),
            ("start-up to 1st request s", "startup_s", False),
            ("server sending s", "sending_s", False), ("server MiB/s", "mib_per_s", False),
            ("last article sent to exit s", "tail_s", False)]
    for connections, by_client in results.items():
        for r in by_client["zendrik"] + by_client["nzbget"]:
            r["startup_s"] = r["first_request_ms"] / 1000.0
            r["sending_s"] = (r["last_sent_ms"] - r["first_request_ms"]) / 1000.0
            r["mib_per_s"] = r["bytes_sent"] / 1048576.0 / max(r["sending_s"], 1e-6)
            r["tail_s"] = r["wall_s"] - r["last_sent_ms"] / 1000.0
        label = str(connections)
        for title, key, ratio in rows:
            z = median(by_client["zendrik"], key)
            n = median(by_client["nzbget"], key)
            quotient = shown(z / n, 7) if ratio and n > 0 else ""
            say(f"{label:>4}  {title:<28}{shown(z, 9)}{shown(n, 9)}{quotient}")
            label = ""
    say()
    say("Zendrik's phases from its own timestamps (medians, s):")
    say(f"{'conn':>4}  {'start-up':>9}{'download':>10}{'assembly':>10}{'verify':>8}{'exit':>7}"
        f"{'parts written':>15}{'read':>7}")
    for connections, by_client in results.items():
        z = by_client["zendrik"]
        widths = (("startup_s", 9), ("download_s", 10), ("assembly_s", 10), ("verify_s", 8),
                  ("exit_s", 7))
        counts = "".join(f"{median(z, k, 'phases'):{w}.0f}"
                         for k, w in (("part_files_written", 15), ("part_files_read", 7)))
        say(f"{connections:>4}  " + "".join(shown(median(z, k, "phases"), w) for k, w in widths)
            + counts)
    say("  start-up: spawn to first article request; download: first request to last article "
        "received;")
    say("  assembly: to the last file assembled; verify: to the last PAR2 check; exit: to the "
        "process's end;")
    say("  parts written and read: article bodies written to their part files (by the download "
        "workers or")
    say("  the article cache) and read back by the decoders, counts.")


# --- Main --------------------------------------------------------------------


def print_many_table(results, runs):
    say()
    say(f"Many collections: N NZBs of 3 files of 1,000,000 bytes and a 5 % PAR2 set each, "
        f"8 connections, medians of {runs}")
    say(f"{'N':>5}  {'':<28}{'Zendrik':>9}{'NZBGet':>9}{'Z/N':>7}")
    rows = [("wall s", "wall_s"), ("wall per collection ms", "per_collection_ms"),
            ("CPU s (user+sys)", "cpu_s"), ("peak RSS MiB", "rss_mib"),
            ("last article sent s", "last_sent_s")]
    for count, by_client in results.items():
        for r in by_client["zendrik"] + by_client["nzbget"]:
            r["per_collection_ms"] = r["wall_s"] * 1000.0 / count
            r["last_sent_s"] = r["last_sent_ms"] / 1000.0
        label = str(count)
        for title, key in rows:
            z = median(by_client["zendrik"], key)
            n = median(by_client["nzbget"], key)
            quotient = shown(z / n, 7) if n > 0 else ""
            say(f"{label:>5}  {title:<28}{shown(z, 9)}{shown(n, 9)}{quotient}")
            label = ""
    counts = sorted(results)
    if len(counts) > 1:
        for client in ("zendrik", "nzbget"):
            first = median(results[counts[0]][client], "per_collection_ms")
            last = median(results[counts[-1]][client], "per_collection_ms")
            if first > 0:
                say(f"  {client}: wall per collection at {counts[-1]} / at {counts[0]}: "
                    f"{last / first:.2f}")


def print_queue_table(results, runs, count, segments):
    say()
    say(f"A large queue: {count:,} paused NZBs ({segments:,} segments), medians of {runs}")
    say(f"  {'':<40}{'Zendrik':>9}{'NZBGet':>9}{'Z/N':>7}")
    rows = [("add them (command line / RPC): wall s", "add_wall_s"),
            ("  CPU s", "add_cpu_s"),
            ("start with them: answers after s", "answer_s"),
            ("  idle after s", "idle_s"), ("  CPU s until idle", "idle_cpu_s"),
            ("  RSS MiB when idle", "idle_rss_mib")]
    for title, key in rows:
        z = median(results["zendrik"], key)
        n = median(results["nzbget"], key)
        quotient = shown(z / n, 7) if n > 0 else ""
        say(f"  {title:<40}{shown(z, 9)}{shown(n, 9)}{quotient}")


# --- Main --------------------------------------------------------------------


class Context:
    pass


def posting(ctx, folder, *extra):
    """The manifest of a posting made (once) by zendrik_bench_posting."""
    path = subprocess.run(
        [str(ctx.build / "bench/whole_program/zendrik_bench_posting"), "--work",
         str(ctx.build / "bench-cache" / folder), *extra], check=True, capture_output=True,
        text=True).stdout.strip()
    return json.loads(Path(path).read_text())


def message_ids(nzb):
    return re.findall(r"<segment[^>]*>([^<]+)</segment>", Path(nzb).read_text())


def data_message_ids(nzb):
    """The message ids of the posting's data files, in order (not its PAR2 files)."""
    ids = []
    for subject, body in re.findall(r'<file[^>]*subject="([^"]*)"[^>]*>(.*?)</file>',
                                    Path(nzb).read_text(), re.S):
        if ".par2" not in subject.lower():
            ids += re.findall(r"<segment[^>]*>([^<]+)</segment>", body)
    return ids


def start_server(ctx, spools, name, ids=(), missing=()):
    """The news server of a scenario, with every article of ids fetched once,
    so that its cache holds them all and no measured run pays for making them;
    the articles of missing are answered "no such article"."""
    server = NewsServer(ctx.build / "tests/support/newsserver/zendrik_newsserver", spools,
                        ctx.work / f"server-timing-{name}.log", threads=4, cache_mb=1400,
                        missing=missing)
    try:
        ids = [i for i in ids if i not in set(missing)]
        if ids:
            say(f"News server on {LOOPBACK}:{server.port}; warming its article cache "
                f"({len(ids)} articles) ...")
            warm_up(server.port, ids)
        say(f"Load average before: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    except Failure:
        server.stop()
        raise
    return server


def measured_runs(ctx, options, key, runners, label, **args):
    """options.runs rounds of every client, the one going first alternating,
    so that drift of the machine hits both."""
    clients = options.clients.split(",")
    results = {name: [] for name in ("zendrik", "nzbget")}
    for i in range(options.runs):
        order = clients if i % 2 == 0 else list(reversed(clients))
        for name in order:
            run = ctx.work / f"{name}-{key}-{i + 1}"
            run.mkdir()
            os.sync()  # the last run's writes are not flushed during this one
            r = runners[name](ctx, run, **args)
            results[name].append(r)
            figures = ", ".join(f"{k} {r[k]:.2f}" for k in ("wall_s", "cpu_s", "rss_mib",
                                                              "answer_s", "idle_s",
                                                              "idle_cpu_s", "add_wall_s")
                                if k in r)
            say(f"  {name:<8} {label}, run {i + 1}: {figures}")
            if not options.keep:
                for folder in ("downloads", "nzbget/dst", "nzbget/inter"):
                    shutil.rmtree(run / folder, ignore_errors=True)
    return results


def large_scenario(ctx, options, all_results, name="large", title="", connections=None,
                   missing_every=0, cache_mb=0):
    """The 1 GB posting; with missing_every, every such data article is missing
    (so both programs repair), with cache_mb both keep articles in memory."""
    say("Posting (made once in build/bench-cache/posting, then reused) ...")
    ctx.manifest = posting(ctx, "posting")
    ctx.nzb = Path(ctx.manifest["nzb"])
    missing = data_message_ids(ctx.nzb)[missing_every // 2::missing_every] if missing_every else []
    if missing:
        say(f"{len(missing)} of the {ctx.manifest['articles']} articles are missing")
    ctx.server = start_server(ctx, [ctx.manifest["spool"]], name, message_ids(ctx.nzb), missing)
    try:
        runners = {"zendrik": run_zendrik, "nzbget": run_nzbget}
        results = {}
        if not options.profile_only:
            for c in [int(c) for c in (connections or options.connections).split(",")]:
                results[c] = measured_runs(ctx, options, f"{name}-{c}", runners,
                                           f"{c:>2} connections", connections=c,
                                           cache_mb=cache_mb)
            all_results[name] = {str(k): v for k, v in results.items()}
            print_table(results, options.runs, ctx.manifest, title)
        if options.profile == name:
            run = ctx.work / f"profile-zendrik-{name}-8"
            run.mkdir()
            os.sync()
            args = prepare_zendrik(ctx.build, run, ctx.server.port, 8, ctx.nzb,
                                   cache_mb * 1048576)
            profile_zendrik(ctx, run, args, f"{name}, 8 connections")
            compare_files(ctx.manifest, run / "downloads")
    finally:
        ctx.server.stop()


def repair_scenario(ctx, options, all_results):
    large_scenario(ctx, options, all_results, "repair", "1 % of the data articles missing, "
                   "so both repair", "8", missing_every=100)


def cache_scenario(ctx, options, all_results):
    large_scenario(ctx, options, all_results, "cache", "both with a 256 MiB article cache",
                   "8", cache_mb=256)


def many_scenario(ctx, options, all_results):
    counts = [int(c) for c in options.collections.split(",")]
    say(f"Collections (made once in build/bench-cache/collections, then reused; "
        f"{max(counts)} of them) ...")
    collections = posting(ctx, "collections", "--collections", str(max(counts)))["collections"]
    ids = [i for c in collections for i in message_ids(c["nzb"])]
    ctx.server = start_server(ctx, [c["spool"] for c in collections], "many", ids)
    try:
        runners = {"zendrik": run_many_zendrik, "nzbget": run_many_nzbget}
        results = {}
        if not options.profile_only:
            for count in counts:
                results[count] = measured_runs(ctx, options, f"many-{count}", runners,
                                               f"{count:>4} NZBs", connections=8,
                                               collections=collections[:count])
            all_results["many"] = {str(k): v for k, v in results.items()}
            print_many_table(results, options.runs)
        if options.profile == "many":
            run = ctx.work / "profile-zendrik-many"
            run.mkdir()
            os.sync()
            chosen = collections[:max(counts)]
            profile_zendrik(ctx, run, zendrik_many_args(ctx, run, 8, chosen),
                            f"{len(chosen)} NZBs, 8 connections")
            check_collections(chosen, run / "downloads")
    finally:
        ctx.server.stop()


def queue_scenario(ctx, options, all_results):
    count = options.queue_nzbs
    say(f"Queue NZBs (made in build/bench-cache/queue; {count}) ...")
    queue = posting(ctx, "queue", "--queue", str(count))
    # No article is fetched; the server is there for the server list only.
    ctx.server = start_server(ctx, [], "queue")
    try:
        runners = {"zendrik": run_queue_zendrik, "nzbget": run_queue_nzbget}
        results = measured_runs(ctx, options, "queue", runners, f"{count} paused NZBs",
                                nzbs=queue["nzbs"])
        all_results["queue"] = results
        print_queue_table(results, options.runs, count, queue["segments"])
    finally:
        ctx.server.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build folder")
    parser.add_argument("--scenarios", default="large,repair,cache,many,queue",
                        help="large (the 1 GB posting), repair (the same with 1 %% of its "
                             "data articles missing), cache (the same with a 256 MiB article "
                             "cache in both), many (many collections), queue (a start with a "
                             "large queue)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--connections", default="8,20", help="of the large posting")
    parser.add_argument("--collections", default="30,300", help="NZBs of the many-collections run")
    parser.add_argument("--queue-nzbs", type=int, default=2000)
    parser.add_argument("--clients", default="zendrik,nzbget")
    parser.add_argument("--profile", nargs="?", const="large",
                        choices=("large", "repair", "cache", "many"),
                        help="also profile one Zendrik run with perf: of the large posting "
                             "(8 connections, or its repair or cache case) or of the largest "
                             "many-collections run")
    parser.add_argument("--profile-only", action="store_true")
    parser.add_argument("--perf-frequency", type=int, default=499)
    parser.add_argument("--timeout", type=int, default=900, help="seconds per run")
    parser.add_argument("--keep", action="store_true", help="keep each run's downloads")
    options = parser.parse_args()
    if options.profile_only and not options.profile:
        options.profile = "large"

    ctx = Context()
    ctx.build = Path(options.build).resolve()
    ctx.timeout = options.timeout
    ctx.perf_frequency = options.perf_frequency
    ctx.work = ctx.build / "bench-whole-program"
    shutil.rmtree(ctx.work, ignore_errors=True)
    ctx.work.mkdir(parents=True)
    if os.environ.get("ZENDRIK_BINARY"):
        say(f"Zendrik: {os.environ['ZENDRIK_BINARY']}")

    scenarios = {"large": large_scenario, "repair": repair_scenario, "cache": cache_scenario,
                 "many": many_scenario, "queue": queue_scenario}
    all_results = {}
    try:
        for name in options.scenarios.split(","):
            if options.profile_only and name != options.profile:
                continue
            scenarios[name](ctx, options, all_results)
    except Failure as e:
        say(f"whole_program: {e}")
        return 1
    finally:
        (ctx.work / "results.json").write_text(json.dumps(all_results, indent=1))
    say(f"Load average after: {os.getloadavg()[0]:.1f}; figures in {ctx.work}/results.json")
    return 0


if __name__ == "__main__":
    sys.exit(main())
