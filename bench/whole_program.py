#!/usr/bin/env python3
"""The whole-program benchmark's driver (started by bench/whole_program.sh).

Zendrik and NZBGet (Debian's package) do the same work against the project's
loopback news server, each as a fresh process with a fresh data folder,
both pinned to the same cores (--cpus, taskset; the news server runs on the
others), in turns, --runs rounds, medians. Each scenario runs every program
at each of its settings (the variants, --clients):

    zendrik         Zendrik's defaults:     zendrik /connect NZB /quitwhendone
    zendrik-cache   the same with a 256 MiB article cache (ArticleCacheSize)
    nzbget-fast     nzbget -D -c CONF, the NZB appended over JSON-RPC (as
                    `nzbget -A` does) as soon as it answers, at its fast settings (ArticleCache=256, WriteBuffer=1024,
                    DirectWrite=yes, ParCheck=auto, ParQuick=yes)
    nzbget-shipped  the same at Debian's shipped settings (ParCheck=auto:
                    its par check runs only where articles are missing)

NZBGet's daemon is shut down as soon as its history holds the work, which
the driver asks it every 20 ms. The scenarios (--scenarios):

- large: the generated 1 GB posting (10 files of 100,000,000 bytes and a 5 %
  PAR2 set, 1,475 articles of 700 KiB, yEnc), all four variants;
- repair: the same with 1 % of its data articles missing, so both repair;
- large4: a 4 GB posting (20 files of 200,000,000 bytes, the same parts and
  set), for the CPU per gigabyte as postings grow;
- many: N small NZBs at once (--collections, default 300), and
- queue: a start with a large saved queue of paused NZBs (--queue-nzbs);
  both described in bench/whole_program_many.py.

Per run it measures wall time (spawn to wait4), CPU time (user + sys from
wait4's rusage), peak RSS (ru_maxrss) and minor page faults (ru_minflt); from
the news server's timing log (--timing-log) the first article request, the
last article reply sent and the bytes sent; and for Zendrik the phases from
its own timestamps (ZENDRIK_PHASE_LOG, see src/foundation/PhaseMarks.h).
Every download of every run is compared byte for byte with the generated
files. It prints medians of the runs, every variant side by side with the
ratios, the date, the cores and the load average before and after each
scenario, last the summary against the goals (also in summary.md), and
writes all figures to results.json in the work folder. ZENDRIK_BINARY names
another zendrik to measure (an older build, for a before-and-after table).

A Python driver rather than a C++ one: it only starts processes, reads
rusage (os.wait4), talks a few lines of NNTP and JSON-RPC and prints tables;
the heavy parts (postings, server, clients) are the real programs.
"""

import argparse
import datetime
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
from whole_program_peers import (LOOPBACK, Failure, NewsServer, WrongFiles, compare_files,
                                 now_ms, pinned,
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
        process = subprocess.Popen(perf + pinned(args, ctx.cpus), env=zendrik_env(run), cwd=run,
                                   stdout=out,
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


# --- Variants ----------------------------------------------------------------

# Each program at each of its settings: the program, the runner's arguments.
VARIANTS = {
    "zendrik": ("zendrik", {"cache_mb": 0}),
    "zendrik-cache": ("zendrik", {"cache_mb": 256}),
    "nzbget-fast": ("nzbget", {"settings": "fast"}),
    "nzbget-shipped": ("nzbget", {"settings": "shipped"}),
}
SHORT = {"zendrik": "Z", "zendrik-cache": "Zc", "nzbget-fast": "Nf", "nzbget-shipped": "Ns"}
# The ratios shown: Zendrik's defaults against both of NZBGet's settings,
# its cache against NZBGet's fast settings (which have a cache of that size).
RATIOS = (("zendrik", "nzbget-fast"), ("zendrik", "nzbget-shipped"),
          ("zendrik-cache", "nzbget-fast"))


# --- The tables --------------------------------------------------------------


def median(runs, key, sub=None):
    values = [r[sub][key] if sub else r[key] for r in runs if (sub in r if sub else key in r)]
    return statistics.median(values) if values else float("nan")


def shown(value, width):
    return f"{value:{width}.2f}" if value == value else f"{'-':>{width}}"


def print_variant_rows(by_variant, rows, label_width=30):
    """One line per figure: each variant's median, then the ratios; runs that
    failed their byte-for-byte check are named and left out."""
    names = [v for v in VARIANTS if v in by_variant]
    for v in names:
        failed = [r["failed"] for r in by_variant[v] if "failed" in r]
        if failed:
            say(f"  {v}: {len(failed)} of {len(by_variant[v])} runs left wrong files, "
                f"not in the medians: {failed[0]}")
    ratios = [(z, n) for z, n in RATIOS if z in by_variant and n in by_variant]
    say(f"  {'':<{label_width}}" + "".join(f"{v:>15}" for v in names)
        + "".join(f"{SHORT[z] + '/' + SHORT[n]:>8}" for z, n in ratios))
    for title, key, ratio in rows:
        values = {v: median(by_variant[v], key) for v in names}
        line = f"  {title:<{label_width}}" + "".join(shown(values[v], 15) for v in names)
        if ratio:
            line += "".join(shown(values[z] / values[n], 8) if values[n] > 0 else f"{'-':>8}"
                            for z, n in ratios)
        say(line)


def derive_large(by_variant, gigabytes):
    for runs in by_variant.values():
        for r in (r for r in runs if "failed" not in r):
            r["startup_s"] = r["first_request_ms"] / 1000.0
            r["sending_s"] = (r["last_sent_ms"] - r["first_request_ms"]) / 1000.0
            r["mib_per_s"] = r["bytes_sent"] / 1048576.0 / max(r["sending_s"], 1e-6)
            r["tail_s"] = r["wall_s"] - r["last_sent_ms"] / 1000.0
            r["cpu_per_gb_s"] = r["cpu_s"] / gigabytes


def print_table(by_variant, runs, manifest, title):
    data = [f for f in manifest["files"] if not f["name"].endswith(".par2")]
    gigabytes = sum(f["size"] for f in data) / 1e9
    derive_large(by_variant, gigabytes)
    say()
    say(f"{title}: {len(data)} data files of {gigabytes:.1f} GB and a PAR2 set of "
        f"{len(manifest['files']) - len(data)} files ({manifest['articles']} articles), "
        f"medians of {runs}")
    rows = [("wall s", "wall_s", True), ("CPU s (user+sys)", "cpu_s", True),
            ("  user s", "user_s", True), ("  system s", "sys_s", True),
            ("CPU s per GB", "cpu_per_gb_s", True),
            ("peak RSS MiB", "rss_mib", True), ("page faults (minor) 1000s", "minor_faults_k", True),
            ("start-up to 1st request s", "startup_s", False),
            ("server sending s", "sending_s", False), ("server MiB/s", "mib_per_s", False),
            ("last article sent to end s", "tail_s", True)]
    print_variant_rows(by_variant, rows)
    zendriks = [v for v in by_variant if VARIANTS[v][0] == "zendrik"]
    if not zendriks:
        return
    say("  Zendrik's phases from its own timestamps (medians, s):")
    say(f"  {'':<15}{'start-up':>9}{'download':>10}{'assembly':>10}{'verify':>8}{'exit':>7}"
        f"{'parts written':>15}{'read':>7}")
    for v in zendriks:
        z = by_variant[v]
        widths = (("startup_s", 9), ("download_s", 10), ("assembly_s", 10), ("verify_s", 8),
                  ("exit_s", 7))
        counts = "".join(f"{median(z, k, 'phases'):{w}.0f}"
                         for k, w in (("part_files_written", 15), ("part_files_read", 7)))
        say(f"  {v:<15}" + "".join(shown(median(z, k, "phases"), w) for k, w in widths) + counts)
    say("  start-up: spawn to first article request; download: to the last article received;")
    say("  assembly: to the last file assembled; verify: to the last PAR2 check; exit: to the")
    say("  process's end; parts written and read: article bodies that went through part files.")


def print_many_table(by_variant, runs, count):
    for runs_ in by_variant.values():
        for r in (r for r in runs_ if "failed" not in r):
            r["per_collection_ms"] = r["wall_s"] * 1000.0 / count
            r["last_sent_s"] = r["last_sent_ms"] / 1000.0
            if "phases" in r:
                r["last_check_s"] = r["phases"]["last_check_s"] + r["first_request_ms"] / 1000.0
                r["saves_per_collection"] = r["queue_saves"] / count
    say()
    say(f"{count} NZBs at once, 3 files of 1,000,000 bytes and a 5 % PAR2 set each, "
        f"8 connections, medians of {runs}")
    rows = [("wall s", "wall_s", True), ("wall per collection ms", "per_collection_ms", True),
            ("CPU s (user+sys)", "cpu_s", True), ("  user s", "user_s", True),
            ("  system s", "sys_s", True), ("peak RSS MiB", "rss_mib", True),
            ("last article sent s", "last_sent_s", False),
            ("last check ended s", "last_check_s", False),
            ("queue saves per collection", "saves_per_collection", False)]
    print_variant_rows(by_variant, rows)


def print_queue_table(by_variant, runs, count, segments):
    say()
    say(f"A large queue: {count:,} paused NZBs ({segments:,} segments), medians of {runs}")
    rows = [("add them (command line / RPC): wall s", "add_wall_s", True),
            ("  CPU s", "add_cpu_s", True),
            ("start with them: answers after s", "answer_s", True),
            ("  idle after s", "idle_s", True), ("  CPU s until idle", "idle_cpu_s", True),
            ("  RSS MiB when idle", "idle_rss_mib", True)]
    print_variant_rows(by_variant, rows, 40)


# --- The summary against the goals -------------------------------------------


def summary(all_results, meta):
    """The issue's table: the ratios against NZBGet's fast and shipped
    settings, and the goals (against the fast settings). Markdown."""
    def ratio(scenario, key, z, n):
        runs = all_results.get(scenario, {})
        if z not in runs or n not in runs:
            return float("nan")
        b = median(runs[n], key)
        return median(runs[z], key) / b if b > 0 else float("nan")

    def cell(value, digits=2):
        return f"{value:.{digits}f}" if value == value else ""

    def per_gb_growth(variant):
        a, b = all_results.get("large", {}), all_results.get("large4", {})
        if variant not in a or variant not in b:
            return float("nan")
        return median(b[variant], "cpu_per_gb_s") / median(a[variant], "cpu_per_gb_s")

    lines = [f"Measured {meta['started']} to {meta['ended']} UTC, both programs on cores "
             f"{meta['cpus']} of {os.cpu_count()}, news server on {meta['server_cpus'] or 'any'}, "
             f"{meta['runs']} rounds in turns, medians; load average (1 min) "
             + ", ".join(f"{k} {v[0]:.1f} to {v[1]:.1f}" for k, v in meta["load"].items()) + ".",
             "",
             "| work (Zendrik / NZBGet) | against NZBGet's fast settings | against its shipped "
             "settings | goal (against the fast settings) |",
             "|---|---:|---:|---|"]
    rows = [
        ("clean, Zendrik's defaults: wall", "large", "wall_s", "zendrik", "<= 0.7"),
        ("same: CPU", "large", "cpu_s", "zendrik", "<= 1.0"),
        ("same: peak RSS", "large", "rss_mib", "zendrik", "<= 0.5"),
        ("both with a 256 MB cache: wall", "large", "wall_s", "zendrik-cache", "<= 0.6"),
        ("same: CPU", "large", "cpu_s", "zendrik-cache", "<= 0.9"),
        ("same: peak RSS", "large", "rss_mib", "zendrik-cache", "<= 1.0"),
        ("1 % of the articles missing, both repair: wall", "repair", "wall_s", "zendrik",
         "<= 1.0"),
        ("4 GB (20 files), defaults: CPU", "large4", "cpu_s", "zendrik", ""),
        ("same: last article sent to end", "large4", "tail_s", "zendrik", "<= 1.0"),
        (f"{meta.get('many_count', 300)} small NZBs at once: CPU", "many", "cpu_s", "zendrik",
         "<= 1.0"),
        ("same: wall", "many", "wall_s", "zendrik", ""),
    ]
    for title, scenario, key, z, goal in rows:
        fast = ratio(scenario, key, z, "nzbget-fast")
        shipped = "" if z == "zendrik-cache" else cell(ratio(scenario, key, z, "nzbget-shipped"))
        if fast == fast or shipped:
            lines.append(f"| {title} | {cell(fast)} | {shipped} | {goal} |")
    growth = {v: per_gb_growth(v) for v in ("zendrik", "nzbget-fast", "nzbget-shipped")}
    if growth["zendrik"] == growth["zendrik"]:
        lines.append(f"| 4 GB against 1 GB, defaults: CPU per GB | Zendrik x{cell(growth['zendrik'])}"
                     f", NZBGet x{cell(growth['nzbget-fast'])} | NZBGet "
                     f"x{cell(growth['nzbget-shipped'])} | Zendrik's at most x1.10 |")
    many = all_results.get("many", {}).get("zendrik")
    if many:
        lines.append(f"| {meta.get('many_count', 300)} small NZBs: Zendrik's last check after its "
                     f"last article | "
                     f"{median(many, 'last_check_s') - median(many, 'last_sent_s'):.1f} s | | "
                     f"keeps pace |")
        lines.append(f"| same: queue saves per collection | "
                     f"{median(many, 'saves_per_collection'):.2f} | | 1 |")
    queue = all_results.get("queue", {}).get("zendrik")
    if queue:
        lines.append(f"| 2,000 paused NZBs: Zendrik answers after | "
                     f"{median(queue, 'answer_s'):.2f} s | | <= 0.3 s |")
    return "\n".join(lines)


# --- Scenarios ---------------------------------------------------------------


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


def start_server(ctx, spools, name, ids=(), missing=(), cache_mb=1400):
    """The news server of a scenario (on the cores the programs do not use),
    with every article of ids fetched once, so that its cache holds them all
    and no measured run pays for making them; the articles of missing are
    answered "no such article"."""
    server = NewsServer(ctx.build / "tests/support/newsserver/zendrik_newsserver", spools,
                        ctx.work / f"server-timing-{name}.log", threads=4, cache_mb=cache_mb,
                        missing=missing, cpus=ctx.server_cpus)
    try:
        ids = [i for i in ids if i not in set(missing)]
        if ids:
            say(f"News server on {LOOPBACK}:{server.port}; warming its article cache "
                f"({len(ids)} articles) ...")
            warm_up(server.port, ids)
    except Failure:
        server.stop()
        raise
    return server


def measured_runs(ctx, options, key, runners, variants, label, **args):
    """options.runs rounds of every variant, the order turned by one each
    round, so that drift of the machine hits all; the load average before and
    after in ctx.meta."""
    results = {v: [] for v in variants}
    before = os.getloadavg()[0]
    say(f"{key}: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, load "
        f"average {before:.1f}, cores {ctx.cpus or 'all'}")
    for i in range(options.runs):
        order = variants[i % len(variants):] + variants[:i % len(variants)]
        for variant in order:
            program, extra = VARIANTS[variant]
            run = ctx.work / f"{variant}-{key}-{i + 1}"
            run.mkdir()
            os.sync()  # the last run's writes are not flushed during this one
            try:
                r = runners[program](ctx, run, **args, **extra)
            except WrongFiles as e:
                if program == "zendrik":
                    raise
                # NZBGet's own fault: the run counts as failed, out of the medians.
                r = {"failed": str(e)}
                say(f"  {variant:<15} {label}, run {i + 1}: FAILED: {e}")
                results[variant].append(r)
                continue
            r["load"] = os.getloadavg()[0]
            results[variant].append(r)
            figures = ", ".join(f"{k} {r[k]:.2f}" for k in ("wall_s", "cpu_s", "rss_mib",
                                                              "answer_s", "idle_s",
                                                              "idle_cpu_s", "add_wall_s", "load")
                                if k in r)
            say(f"  {variant:<15} {label}, run {i + 1}: {figures}")
            if not options.keep:
                for folder in ("downloads", "nzbget/dst", "nzbget/inter"):
                    shutil.rmtree(run / folder, ignore_errors=True)
    ctx.meta["load"][key] = (before, os.getloadavg()[0])
    return results


def chosen_variants(options, *names):
    wanted = options.clients.split(",")
    return [v for v in names if v in wanted]


def large_scenario(ctx, options, all_results, name="large", title="", missing_every=0,
                   folder="posting", extra=(), variants=("zendrik", "zendrik-cache",
                                                          "nzbget-fast", "nzbget-shipped"),
                   server_cache_mb=1400):
    """A large posting; with missing_every, every such data article is missing
    (so both repair)."""
    say(f"Posting (made once in build/bench-cache/{folder}, then reused) ...")
    ctx.manifest = posting(ctx, folder, *extra)
    ctx.nzb = Path(ctx.manifest["nzb"])
    missing = data_message_ids(ctx.nzb)[missing_every // 2::missing_every] if missing_every else []
    if missing:
        say(f"{len(missing)} of the {ctx.manifest['articles']} articles are missing")
    ctx.server = start_server(ctx, [ctx.manifest["spool"]], name, message_ids(ctx.nzb), missing,
                              server_cache_mb)
    try:
        runners = {"zendrik": run_zendrik, "nzbget": run_nzbget}
        if not options.profile_only:
            c = int(options.connections)
            results = measured_runs(ctx, options, name, runners,
                                    chosen_variants(options, *variants),
                                    f"{c:>2} connections", connections=c,
                                    repaired=bool(missing))
            all_results[name] = results
            print_table(results, options.runs, ctx.manifest, title + f", {c} connections")
        if options.profile == name:
            run = ctx.work / f"profile-zendrik-{name}-8"
            run.mkdir()
            os.sync()
            cache_mb = 256 if options.profile_cache else 0
            args = prepare_zendrik(ctx.build, run, ctx.server.port, 8, ctx.nzb,
                                   cache_mb * 1048576)
            profile_zendrik(ctx, run, args, f"{name}, 8 connections, cache {cache_mb} MiB")
            compare_files(ctx.manifest, run / "downloads")
    finally:
        ctx.server.stop()


def clean_scenario(ctx, options, all_results):
    large_scenario(ctx, options, all_results, "large", "The 1 GB posting, clean")


def repair_scenario(ctx, options, all_results):
    large_scenario(ctx, options, all_results, "repair", "The 1 GB posting with 1 % of its "
                   "data articles missing, so both repair", missing_every=100,
                   variants=("zendrik", "nzbget-fast", "nzbget-shipped"))


def large4_scenario(ctx, options, all_results):
    large_scenario(ctx, options, all_results, "large4", "The 4 GB posting, clean",
                   folder="posting-4gb", extra=("--large", "20"),
                   variants=("zendrik", "nzbget-fast", "nzbget-shipped"), server_cache_mb=4400)


def many_scenario(ctx, options, all_results):
    counts = [int(c) for c in options.collections.split(",")]
    ctx.meta["many_count"] = max(counts)
    say(f"Collections (made once in build/bench-cache/collections, then reused; "
        f"{max(counts)} of them) ...")
    collections = posting(ctx, "collections", "--collections", str(max(counts)))["collections"]
    ids = [i for c in collections for i in message_ids(c["nzb"])]
    ctx.server = start_server(ctx, [c["spool"] for c in collections], "many", ids)
    try:
        runners = {"zendrik": run_many_zendrik, "nzbget": run_many_nzbget}
        variants = chosen_variants(options, "zendrik", "nzbget-fast", "nzbget-shipped")
        if not options.profile_only:
            for count in counts:
                key = "many" if count == max(counts) else f"many-{count}"
                results = measured_runs(ctx, options, key, runners, variants,
                                        f"{count:>4} NZBs", connections=8,
                                        collections=collections[:count])
                all_results[key] = results
                print_many_table(results, options.runs, count)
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
        results = measured_runs(ctx, options, "queue", runners,
                                chosen_variants(options, "zendrik", "nzbget-shipped"),
                                f"{count} paused NZBs", nzbs=queue["nzbs"])
        all_results["queue"] = results
        print_queue_table(results, options.runs, count, queue["segments"])
    finally:
        ctx.server.stop()


# --- Main --------------------------------------------------------------------


def default_cpus():
    """The first 8 cores this process may use, and the rest (for the news
    server): both programs run on the same 8."""
    allowed = sorted(os.sched_getaffinity(0))
    def ranges(cores):
        return ",".join(str(c) for c in cores)
    return ranges(allowed[:8]), ranges(allowed[8:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build folder")
    parser.add_argument("--scenarios", default="large,repair,large4,many,queue",
                        help="large (the 1 GB posting), repair (the same with 1 %% of its "
                             "data articles missing), large4 (a 4 GB posting), many (many "
                             "collections), queue (a start with a large queue)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--connections", default="8", help="of the large postings")
    parser.add_argument("--collections", default="300", help="NZBs of the many-collections "
                                                             "run (a list: 30,300)")
    parser.add_argument("--queue-nzbs", type=int, default=2000)
    parser.add_argument("--clients", default=",".join(VARIANTS),
                        help="the variants run: " + ", ".join(VARIANTS))
    parser.add_argument("--cpus", help="the cores both programs are pinned to (taskset -c); "
                                       "default the first 8 allowed")
    parser.add_argument("--server-cpus", help="the news server's cores; default the others")
    parser.add_argument("--profile", nargs="?", const="large",
                        choices=("large", "repair", "large4", "many"),
                        help="also profile one Zendrik run with perf: of a large posting "
                             "(8 connections) or of the largest many-collections run")
    parser.add_argument("--profile-cache", action="store_true",
                        help="profile the large posting with the 256 MiB cache")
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
    cpus, server_cpus = default_cpus()
    ctx.cpus = options.cpus or cpus
    ctx.server_cpus = options.server_cpus if options.server_cpus is not None else server_cpus
    ctx.work = ctx.build / "bench-whole-program"
    ctx.meta = {"started": f"{datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M}",
                "cpus": ctx.cpus, "server_cpus": ctx.server_cpus, "runs": options.runs,
                "load": {}, "command": sys.argv[1:]}
    shutil.rmtree(ctx.work, ignore_errors=True)
    ctx.work.mkdir(parents=True)
    if os.environ.get("ZENDRIK_BINARY"):
        say(f"Zendrik: {os.environ['ZENDRIK_BINARY']}")
    say(f"Both programs on cores {ctx.cpus}, the news server on {ctx.server_cpus or 'any'}; "
        f"{os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")

    scenarios = {"large": clean_scenario, "repair": repair_scenario, "large4": large4_scenario,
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
        ctx.meta["ended"] = f"{datetime.datetime.now(datetime.timezone.utc):%H:%M}"
        (ctx.work / "results.json").write_text(json.dumps({"meta": ctx.meta,
                                                           "results": all_results}, indent=1))
    if all_results:
        text = summary(all_results, ctx.meta)
        (ctx.work / "summary.md").write_text(text + "\n")
        say("\nSummary (also in summary.md):\n" + text)
    say(f"Load average after: {os.getloadavg()[0]:.1f}; figures in {ctx.work}/results.json")
    return 0


if __name__ == "__main__":
    sys.exit(main())
