#!/usr/bin/env python3
"""The whole-program benchmark's driver (started by bench/whole_program.sh).

Zendrik and NZBGet download the same generated 1 GB posting (10 files of
100,000,000 bytes and a 5 % PAR2 set, 1,475 articles of 700 KiB, yEnc) from
the project's loopback news server, each as a fresh process with a fresh data
folder, until it exits on its own:

  zendrik /connect NZB /quitwhendone        (QT_QPA_PLATFORM=offscreen)
  nzbget -c CONF NZB                        (standalone mode: it exits once
                                             the download, its par check and
                                             the move to the destination are done)

Per run it measures wall time (spawn to wait4), CPU time (user + sys from
wait4's rusage), peak RSS (ru_maxrss) and minor page faults (ru_minflt); from
the news server's timing log (--timing-log) the first article request, the
last article reply sent and the bytes sent; and for Zendrik the phases from
its own timestamps (ZENDRIK_PHASE_LOG, see src/foundation/PhaseMarks.h).
Every download is compared byte for byte with the generated files. It prints
medians of the runs, Zendrik and NZBGet side by side with the ratios, and
writes all figures to results.json in the work folder.

A Python driver rather than a C++ one: it only starts processes, reads
rusage (os.wait4), talks a few lines of NNTP for the warm-up and prints a
table; the heavy parts (posting, server, clients) are the real programs.
"""

import argparse
import gzip
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

LOOPBACK = "127.0.0.1"


def now_ms():
    return time.monotonic_ns() / 1e6  # CLOCK_MONOTONIC, as the server and Zendrik use


def say(text=""):
    print(text, flush=True)


class Failure(Exception):
    pass


# --- The news server ---------------------------------------------------------


class NewsServer:
    def __init__(self, program, spool, log_path, threads, cache_mb):
        self.log_path = Path(log_path)
        self.log_path.unlink(missing_ok=True)
        args = [str(program), "--port", "0", "--spool", str(spool), "--threads", str(threads),
                "--cache-mb", str(cache_mb), "--timing-log", str(self.log_path),
                "--exit-on-stdin-eof"]
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.process.stdout.readline().decode()
        match = re.match(r"LISTENING (\d+)", line)
        if not match:
            self.stop()
            raise Failure("the news server did not start: " + line)
        self.port = int(match.group(1))

    def log_offset(self):
        return self.log_path.stat().st_size

    def log_since(self, offset):
        with open(self.log_path, "rb") as f:
            f.seek(offset)
            return f.read().decode(errors="replace").splitlines()

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()  # --exit-on-stdin-eof
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def read_reply(s, multiline):
    """One reply (nothing is pipelined, so it ends where the data ends)."""
    data = bytearray()
    while b"\r\n" not in data:
        chunk = s.recv(1 << 16)
        if not chunk:
            raise Failure("warm-up: the server closed the connection")
        data += chunk
    if not data[:1] in (b"2", b"1"):
        raise Failure("warm-up: " + data.decode(errors="replace").strip())
    while multiline and not data.endswith(b"\r\n.\r\n"):
        chunk = s.recv(1 << 20)
        if not chunk:
            raise Failure("warm-up: the server closed the connection")
        data += chunk


def warm_up(port, message_ids, connections=8):
    """Fetches every article once, so the server's article cache holds them
    all and no measured run pays for making them."""
    pending = list(message_ids)
    lock = threading.Lock()
    errors = []

    def fetch_all():
        try:
            with socket.create_connection((LOOPBACK, port)) as s:
                read_reply(s, multiline=False)  # banner
                while True:
                    with lock:
                        if not pending:
                            break
                        mid = pending.pop()
                    s.sendall(b"BODY <" + mid.encode() + b">\r\n")
                    read_reply(s, multiline=True)
                s.sendall(b"QUIT\r\n")
        except (OSError, Failure) as e:
            errors.append(str(e))

    threads = [threading.Thread(target=fetch_all) for _ in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise Failure(errors[0])


def server_figures(lines, t0):
    """First article request, last article reply sent (ms after t0) and the
    bytes sent on the run's connections."""
    first_request = None
    last_sent = None
    last_command = {}
    sent = {}
    for line in lines:
        fields = line.split(" ", 3)
        if len(fields) < 3:
            continue
        at = int(fields[0]) / 1000.0
        conn, what = fields[1], fields[2]
        if what == "REQ":
            word = fields[3].split(" ", 1)[0].upper() if len(fields) > 3 else ""
            last_command[conn] = word
            if word in ("BODY", "ARTICLE") and first_request is None:
                first_request = at
        elif what == "SENT":
            sent[conn] = int(fields[3])
            if last_command.get(conn) in ("BODY", "ARTICLE"):
                last_sent = at
    if first_request is None or last_sent is None:
        raise Failure("no article requests in the server's timing log")
    return {"first_request_ms": first_request - t0, "last_sent_ms": last_sent - t0,
            "bytes_sent": sum(sent.values())}


# --- One measured process ----------------------------------------------------


def run_measured(args, env, cwd, stdout_path, timeout_s):
    with open(stdout_path, "wb") as out:
        t0 = now_ms()
        process = subprocess.Popen(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + timeout_s
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() > deadline:
                os.killpg(process.pid, signal.SIGKILL)
                os.wait4(process.pid, 0)
                raise Failure(f"{args[0]} did not finish within {timeout_s} s")
            time.sleep(0.002)
        t1 = now_ms()
    process.returncode = os.waitstatus_to_exitcode(status)
    return {"t0": t0, "wall_s": (t1 - t0) / 1000.0, "cpu_s": usage.ru_utime + usage.ru_stime,
            "user_s": usage.ru_utime, "sys_s": usage.ru_stime,
            "rss_mib": usage.ru_maxrss / 1024.0, "minor_faults_k": usage.ru_minflt / 1000.0,
            "exit_code": process.returncode}


def compare_files(manifest, folder):
    """Every generated data file and the PAR2 index file, byte for byte."""
    found = {p.name: p for p in Path(folder).rglob("*") if p.is_file()}
    source = Path(manifest["source"])
    for f in manifest["files"]:
        if f["recovery_volume"]:
            continue
        got = found.get(f["name"])
        if got is None:
            raise Failure(f"{f['name']} missing under {folder}")
        if not same_bytes(source / f["name"], got):
            raise Failure(f"{got} differs from the generated file")


def same_bytes(a, b):
    if a.stat().st_size != b.stat().st_size:
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x = fa.read(1 << 22)
            if x != fb.read(1 << 22):
                return False
            if not x:
                return True


# --- Zendrik -----------------------------------------------------------------


def zendrik_env(run):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("DISPLAY", "WAYLAND"))}
    env.update({"HOME": str(run / "home"), "XDG_DATA_HOME": str(run / "xdg"),
                "XDG_CONFIG_HOME": str(run / "home/.config"),
                "XDG_CACHE_HOME": str(run / "home/.cache"),
                "XDG_RUNTIME_DIR": str(run / "runtime"), "QT_QPA_PLATFORM": "offscreen",
                "ZENDRIK_PHASE_LOG": str(run / "phases.log")})
    return env


def prepare_zendrik(build, run, port, connections, nzb):
    misc = run / "xdg/Zendrik.HOV/misc"
    for folder in (misc, run / "home", run / "downloads", run / "runtime"):
        folder.mkdir(parents=True, exist_ok=True)
    os.chmod(run / "runtime", 0o700)
    subprocess.run([str(build / "tests/support/make_servers/zendrik_make_servers"),
                    "--out", str(misc / "servers.zdk"), "--host", LOOPBACK, "--port", str(port),
                    "--connections", str(connections), "--name", "Loopback bench server"],
                   check=True)
    (misc / "config.zdk").write_bytes(
        b"[Basic]\r\nDownloadDir=" + str(run / "downloads").encode() + b"/\r\n"
        b"[Dialogs]\r\nClose=0\r\n[Startup]\r\nVersion=0\r\n")
    shutil.copy(nzb, run / nzb.name)
    return [str(build / "src/app/zendrik"), "/connect", str(run / nzb.name), "/quitwhendone"]


def zendrik_phases(run, t0, exit_ms):
    marks = {}
    for line in (run / "phases.log").read_text().splitlines():
        at, _, event = line.partition(" ")
        marks.setdefault(event, []).append(float(at) - t0)
    need = ("start", "article-request", "article-received", "file-assembled")
    if any(event not in marks for event in need):
        raise Failure("Zendrik's phase log lacks " + ", ".join(e for e in need if e not in marks))
    first_request = min(marks["article-request"])
    last_received = max(marks["article-received"])
    assembled = max(max(marks["file-assembled"]), last_received)
    verified = max(marks.get("par2-job-end", [assembled]) + [assembled])
    return {"main_ms": min(marks["start"]),
            "startup_s": first_request / 1000.0,
            "download_s": (last_received - first_request) / 1000.0,
            "assembly_s": (assembled - last_received) / 1000.0,
            "verify_s": (verified - assembled) / 1000.0,
            "exit_s": (exit_ms - verified) / 1000.0,
            "par2_jobs": len(marks.get("par2-job-end", []))}


def run_zendrik(ctx, run, connections):
    args = prepare_zendrik(ctx.build, run, ctx.server.port, connections, ctx.nzb)
    offset = ctx.server.log_offset()
    result = run_measured(args, zendrik_env(run), run, run / "zendrik.out", ctx.timeout)
    if result["exit_code"] != 0:
        raise Failure(f"zendrik ended with code {result['exit_code']} (see {run}/zendrik.out)")
    result.update(server_figures(ctx.server.log_since(offset), result["t0"]))
    result["phases"] = zendrik_phases(run, result["t0"], result["wall_s"] * 1000.0)
    if result["phases"]["par2_jobs"] == 0:
        raise Failure("Zendrik checked nothing against the PAR2 set")
    compare_files(ctx.manifest, run / "downloads")
    return result


# --- NZBGet ------------------------------------------------------------------


def nzbget_template():
    example = Path("/usr/share/doc/nzbget/examples/nzbget.conf.gz")
    if example.exists():
        return gzip.decompress(example.read_bytes()).decode()
    return Path("/etc/nzbget.conf").read_text()


def free_port():
    with socket.socket() as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def prepare_nzbget(run, port, connections, nzb):
    """Debian's shipped settings, with the loopback server, the run's folders,
    par check always (quick verification from the article CRCs stays on, as
    shipped), no unpack, no console screen."""
    main = run / "nzbget"
    main.mkdir(parents=True)
    values = {
        "MainDir": str(main), "LockFile": str(main / "nzbget.lock"),
        "LogFile": str(main / "nzbget.log"), "Server1.Active": "yes",
        "Server1.Name": "loopback", "Server1.Host": LOOPBACK, "Server1.Port": str(port),
        "Server1.Username": "", "Server1.Password": "", "Server1.Encryption": "no",
        "Server1.Connections": str(connections), "ControlIP": LOOPBACK,
        "ControlPort": str(free_port()), "UpdateCheck": "none", "OutputMode": "loggable",
        "ParCheck": "always", "ParRepair": "yes", "Unpack": "no", "NzbDirInterval": "0",
        "DaemonUsername": "", "WriteLog": "append",
    }
    lines = []
    for line in nzbget_template().splitlines():
        key = line.split("=", 1)[0]
        if "=" in line and not line.startswith("#") and key in values:
            line = f"{key}={values.pop(key)}"
        lines.append(line)
    lines += [f"{k}={v}" for k, v in values.items()]
    (run / "nzbget.conf").write_text("\n".join(lines) + "\n")
    shutil.copy(nzb, run / nzb.name)
    return ["nzbget", "-c", str(run / "nzbget.conf"), str(run / nzb.name)]


def run_nzbget(ctx, run, connections):
    args = prepare_nzbget(run, ctx.server.port, connections, ctx.nzb)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(run / "nzbget")
    offset = ctx.server.log_offset()
    result = run_measured(args, env, run, run / "nzbget.out", ctx.timeout)
    if result["exit_code"] != 0:
        raise Failure(f"nzbget ended with code {result['exit_code']} (see {run}/nzbget.out)")
    result.update(server_figures(ctx.server.log_since(offset), result["t0"]))
    log = (run / "nzbget/nzbget.log").read_text(errors="replace")
    if "All files are correct" not in log and "Repair not needed" not in log:
        raise Failure(f"NZBGet's par check did not succeed (see {run}/nzbget/nzbget.log)")
    compare_files(ctx.manifest, run / "nzbget/dst")
    return result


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


def profile_zendrik(ctx, run, connections):
    """One Zendrik run under `perf record` (cpu-clock samples with DWARF call
    graphs), with each thread's CPU time read from /proc while it runs."""
    args = prepare_zendrik(ctx.build, run, ctx.server.port, connections, ctx.nzb)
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
    say(f"\nProfile of one Zendrik run, {connections} connections: {data}")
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
    compare_files(ctx.manifest, run / "downloads")


# --- The table ---------------------------------------------------------------


def median(runs, key, sub=None):
    values = [r[sub][key] if sub else r[key] for r in runs]
    return statistics.median(values) if values else float("nan")


def shown(value, width):
    return f"{value:{width}.2f}" if value == value else f"{'-':>{width}}"


def print_table(results, runs, manifest):
    say()
    data = [f for f in manifest["files"] if not f["name"].endswith(".par2")]
    par2 = len(manifest["files"]) - len(data)
    say(f"Whole program: {len(data)} data files of {sum(f['size'] for f in data) / 1e9:.1f} GB "
        f"and a PAR2 set of {par2} files ({manifest['articles']} articles), loopback news "
        f"server, medians of {runs}")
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
    say(f"{'conn':>4}  {'start-up':>9}{'download':>10}{'assembly':>10}{'verify':>8}{'exit':>7}")
    for connections, by_client in results.items():
        z = by_client["zendrik"]
        widths = (("startup_s", 9), ("download_s", 10), ("assembly_s", 10), ("verify_s", 8),
                  ("exit_s", 7))
        say(f"{connections:>4}  " + "".join(shown(median(z, k, "phases"), w) for k, w in widths))
    say("  start-up: spawn to first article request; download: first request to last article "
        "received;")
    say("  assembly: to the last file assembled; verify: to the last PAR2 check; exit: to the "
        "process's end.")


# --- Main --------------------------------------------------------------------


class Context:
    pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the CMake build folder")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--connections", default="8,20")
    parser.add_argument("--clients", default="zendrik,nzbget")
    parser.add_argument("--profile", action="store_true",
                        help="also profile one Zendrik run (8 connections) with perf")
    parser.add_argument("--profile-only", action="store_true")
    parser.add_argument("--perf-frequency", type=int, default=499)
    parser.add_argument("--timeout", type=int, default=600, help="seconds per run")
    parser.add_argument("--keep", action="store_true", help="keep each run's downloads")
    options = parser.parse_args()

    ctx = Context()
    ctx.build = Path(options.build).resolve()
    ctx.timeout = options.timeout
    ctx.perf_frequency = options.perf_frequency
    work = ctx.build / "bench-whole-program"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    say("Posting (made once in build/bench-cache/posting, then reused) ...")
    manifest_path = subprocess.run(
        [str(ctx.build / "bench/whole_program/zendrik_bench_posting"), "--work",
         str(ctx.build / "bench-cache/posting")], check=True, capture_output=True,
        text=True).stdout.strip()
    ctx.manifest = json.loads(Path(manifest_path).read_text())
    ctx.nzb = Path(ctx.manifest["nzb"])
    nzb_text = ctx.nzb.read_text()
    ids = re.findall(r"<segment[^>]*>([^<]+)</segment>", nzb_text)

    ctx.server = NewsServer(ctx.build / "tests/support/newsserver/zendrik_newsserver",
                            ctx.manifest["spool"], work / "server-timing.log", threads=4,
                            cache_mb=1400)
    try:
        say(f"News server on {LOOPBACK}:{ctx.server.port}; warming its article cache "
            f"({len(ids)} articles) ...")
        warm_up(ctx.server.port, ids)
        say(f"Load average before: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
        connections = [int(c) for c in options.connections.split(",")]
        clients = options.clients.split(",")
        runners = {"zendrik": run_zendrik, "nzbget": run_nzbget}
        results = {c: {name: [] for name in ("zendrik", "nzbget")} for c in connections}
        if not options.profile_only:
            for c in connections:
                for i in range(options.runs):
                    # Alternate who goes first, so drift of the machine hits both.
                    order = clients if i % 2 == 0 else list(reversed(clients))
                    for name in order:
                        run = work / f"{name}-{c}-{i + 1}"
                        run.mkdir()
                        os.sync()  # the last run's writes are not flushed during this one
                        r = runners[name](ctx, run, c)
                        results[c][name].append(r)
                        say(f"  {name:<8} {c:>2} connections, run {i + 1}: wall {r['wall_s']:.2f} s"
                            f", CPU {r['cpu_s']:.2f} s, RSS {r['rss_mib']:.0f} MiB"
                            f", {r['minor_faults_k']:.0f}k page faults")
                        if not options.keep:
                            shutil.rmtree(run / "downloads", ignore_errors=True)
                            shutil.rmtree(run / "nzbget/dst", ignore_errors=True)
                            shutil.rmtree(run / "nzbget/inter", ignore_errors=True)
            (work / "results.json").write_text(json.dumps(
                {str(k): v for k, v in results.items()}, indent=1))
            print_table(results, options.runs, ctx.manifest)
            say(f"Load average after: {os.getloadavg()[0]:.1f}; figures in {work}/results.json")
        if options.profile or options.profile_only:
            run = work / "profile-zendrik-8"
            run.mkdir()
            os.sync()
            profile_zendrik(ctx, run, 8)
    except Failure as e:
        say(f"whole_program: {e}")
        return 1
    finally:
        ctx.server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
