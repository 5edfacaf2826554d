"""Peers and measurements shared by the whole-program benchmark's scenarios
(bench/whole_program.py and bench/whole_program_many.py): the loopback news
server, one measured process, byte-for-byte checks, and how Zendrik and
NZBGet are set up in a run's folder and started on the run's cores (NZBGet
as a daemon with its own config, fed through its control interface).
"""

import base64
import ctypes
import gzip
import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import threading
import time
import urllib.request
from pathlib import Path

LOOPBACK = "127.0.0.1"


def now_ms():
    return time.monotonic_ns() / 1e6  # CLOCK_MONOTONIC, as the server and Zendrik use


def say(text=""):
    print(text, flush=True)


class Failure(Exception):
    pass


class WrongFiles(Failure):
    """A download that differs from the generated files."""


# --- The news server ---------------------------------------------------------


class NewsServer:
    def __init__(self, program, spools, log_path, threads, cache_mb, missing=(), cpus=""):
        self.log_path = Path(log_path)
        self.log_path.unlink(missing_ok=True)
        args = [str(program), "--port", "0", "--threads", str(threads), "--cache-mb",
                str(cache_mb), "--timing-log", str(self.log_path), "--exit-on-stdin-eof"]
        for spool in spools:
            args += ["--spool", str(spool)]
        for mid in missing:  # answered 430 "no such article" every time
            args += ["--fault", f"missing id={mid}"]
        self.process = subprocess.Popen(pinned(args, cpus), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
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
    result = usage_figures(usage, t0, os.waitstatus_to_exitcode(status))
    result["wall_s"] = (t1 - t0) / 1000.0
    return result


def compare_files(manifest, folder, found=None, data_only=False):
    """Every generated data file and the PAR2 index file (data_only: the data
    files, for NZBGet, whose clean-up deletes the PAR2 files as shipped),
    byte for byte (found: the files under folder by name, when already
    listed)."""
    if found is None:
        found = {p.name: p for p in Path(folder).rglob("*") if p.is_file()}
    source = Path(manifest["source"])
    for f in manifest["files"]:
        if f["recovery_volume"] or (data_only and f["name"].endswith(".par2")):
            continue
        got = found.get(f["name"])
        if got is None:
            raise WrongFiles(f"{f['name']} missing under {folder}")
        if not same_bytes(source / f["name"], got):
            raise WrongFiles(f"{got} differs from the generated file")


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


def prepare_zendrik_folder(build, run, port, connections, cache_bytes=0):
    """A fresh data folder with the loopback server and the run's download
    folder (and an article memory cache of cache_bytes when above 0)."""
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
        + (f"ArticleCacheSize={cache_bytes}\r\n".encode() if cache_bytes > 0 else b"") +
        b"[Dialogs]\r\nClose=0\r\n[Startup]\r\nVersion=0\r\n")


def copied_nzbs(nzbs, folder, prefix=""):
    """The NZBs copied into folder; their new paths, prefix before each."""
    Path(folder).mkdir(parents=True, exist_ok=True)
    out = []
    for nzb in nzbs:
        shutil.copy(nzb, Path(folder) / Path(nzb).name)
        out.append(prefix + str(Path(folder) / Path(nzb).name))
    return out


def prepare_zendrik(build, run, port, connections, nzb, cache_bytes=0):
    prepare_zendrik_folder(build, run, port, connections, cache_bytes)
    return [zendrik_program(build), "/connect"] + copied_nzbs([nzb], run) + ["/quitwhendone"]


def zendrik_program(build):
    return os.environ.get("ZENDRIK_BINARY") or str(build / "src/app/zendrik")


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
            "par2_jobs": len(marks.get("par2-job-end", [])),
            "part_files_written": len(marks.get("part-file-written", [])),
            "part_files_read": len(marks.get("part-file-read", [])),
            "queue_saves": len(marks.get("queue-saved", [])),
            "last_check_s": (verified - first_request) / 1000.0}


def run_zendrik_until_done(ctx, run, args, sets):
    """One measured Zendrik run that must end with status 0 after at least
    one PAR2 job per set."""
    offset = ctx.server.log_offset()
    result = run_measured(pinned(args, ctx.cpus), zendrik_env(run), run, run / "zendrik.out",
                          ctx.timeout)
    if result["exit_code"] != 0:
        raise Failure(f"zendrik ended with code {result['exit_code']} (see {run}/zendrik.out)")
    result.update(server_figures(ctx.server.log_since(offset), result["t0"]))
    result["phases"] = zendrik_phases(run, result["t0"], result["wall_s"] * 1000.0)
    result["queue_saves"] = result["phases"]["queue_saves"]
    if result["phases"]["par2_jobs"] < sets:
        raise Failure("Zendrik did not check every download against its PAR2 set")
    return result


def run_zendrik(ctx, run, connections, cache_mb=0, repaired=False):
    args = prepare_zendrik(ctx.build, run, ctx.server.port, connections, ctx.nzb,
                           cache_mb * 1048576)
    result = run_zendrik_until_done(ctx, run, args, 1)
    compare_files(ctx.manifest, run / "downloads")
    return result


# --- NZBGet ------------------------------------------------------------------
#
# NZBGet runs as its users run it: as a server in the background (`nzbget -D`)
# with a config file of its own, the NZBs queued through its control interface
# (JSON-RPC `append`, what `nzbget -A` and its web page send) as soon as it
# answers, at one of two settings:
# - shipped: Debian's nzbget.conf as installed, changed only where a run needs
#   it (the folders, the loopback server, the control port);
# - fast: the same with its article cache and write buffer on, the settings
#   its documentation gives for speed.
# ParCheck stays at its default (auto: a par check only when articles are
# missing), ParQuick and DirectWrite as shipped (yes). Its watched folder is
# not used: as shipped it takes an NZB only once it has looked the same for
# NzbDirFileAge (60 s).

NZBGET_SETTINGS = {
    "shipped": {},
    "fast": {"ArticleCache": "256", "WriteBuffer": "1024", "DirectWrite": "yes",
             "ParCheck": "auto", "ParQuick": "yes"},
}


def nzbget_template():
    example = Path("/usr/share/doc/nzbget/examples/nzbget.conf.gz")
    if example.exists():
        return gzip.decompress(example.read_bytes()).decode()
    return Path("/etc/nzbget.conf").read_text()


def nzbget_shipped(key):
    """The value of a setting in Debian's shipped config."""
    for line in nzbget_template().splitlines():
        if line.startswith(key + "="):
            return line.split("=", 1)[1]
    return None


def free_port():
    with socket.socket() as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def write_nzbget_config(run, port, connections, control_port, settings):
    """Debian's shipped config with the run's folders, the loopback server,
    the control port on loopback and the named settings (NZBGET_SETTINGS);
    its path."""
    main = run / "nzbget"
    main.mkdir(parents=True, exist_ok=True)
    values = {
        "MainDir": str(main), "Server1.Active": "yes", "Server1.Name": "loopback",
        "Server1.Host": LOOPBACK, "Server1.Port": str(port), "Server1.Username": "",
        "Server1.Password": "", "Server1.Encryption": "no",
        "Server1.Connections": str(connections), "ControlIP": LOOPBACK,
        "ControlPort": str(control_port), "ControlUsername": "bench",
        "ControlPassword": "bench", "DaemonUsername": pwd.getpwuid(os.getuid()).pw_name,
    }
    values.update(NZBGET_SETTINGS[settings])
    lines = []
    for line in nzbget_template().splitlines():
        key = line.split("=", 1)[0]
        if "=" in line and not line.startswith("#") and key in values:
            line = f"{key}={values.pop(key)}"
        lines.append(line)
    lines += [f"{k}={v}" for k, v in values.items()]
    (run / "nzbget.conf").write_text("\n".join(lines) + "\n")
    return run / "nzbget.conf"


def nzbget_env(run):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(run / "nzbget")
    return env


def become_subreaper():
    """Makes this process the reaper of its orphaned descendants, so that the
    daemon NZBGet forks off is waited for here with its rusage."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(36, 1, 0, 0, 0) != 0:  # PR_SET_CHILD_SUBREAPER
        raise Failure("prctl(PR_SET_CHILD_SUBREAPER) failed")


class NzbgetDaemon:
    """NZBGet in the background (`nzbget -D -c CONF`, pinned to the run's
    cores), watched over its JSON-RPC interface on loopback."""

    def __init__(self, run, port, connections, settings, cpus):
        self.run = run
        self.cpus = cpus
        self.control_port = free_port()
        self.config = write_nzbget_config(run, port, connections, self.control_port, settings)
        self.url = f"http://{LOOPBACK}:{self.control_port}/jsonrpc"
        self.auth = "Basic " + base64.b64encode(b"bench:bench").decode()
        self.pid = None

    def start(self):
        """Starts the daemon and waits for its pid in its lock file."""
        become_subreaper()
        lock = self.run / "nzbget/nzbget.lock"
        lock.unlink(missing_ok=True)
        self.t0 = now_ms()
        with open(self.run / "nzbget.out", "ab") as out:
            launcher = subprocess.run(pinned(["nzbget", "-D", "-c", str(self.config)], self.cpus),
                                      env=nzbget_env(self.run), cwd=self.run,
                                      stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=subprocess.STDOUT)
        if launcher.returncode != 0:
            raise Failure(f"nzbget -D ended with code {launcher.returncode}")
        deadline = time.monotonic() + 30
        while self.pid is None:
            try:
                self.pid = int(lock.read_text().split()[0])
            except (OSError, ValueError, IndexError):
                if time.monotonic() > deadline:
                    raise Failure(f"NZBGet wrote no lock file (see {self.run}/nzbget)")
                time.sleep(0.001)

    def call(self, method, *params, timeout=60):
        body = json.dumps({"method": method, "params": list(params)}).encode()
        request = urllib.request.Request(self.url, data=body, headers={
            "Content-Type": "application/json", "Authorization": self.auth})
        with urllib.request.urlopen(request, timeout=timeout) as reply:
            answer = json.loads(reply.read())
        if answer.get("error"):
            raise Failure(f"NZBGet's {method}: {answer['error']}")
        return answer["result"]

    def alive(self):
        pid, _, _ = os.wait4(self.pid, os.WNOHANG)
        if pid != 0:
            raise Failure(f"NZBGet ended on its own (see {self.run}/nzbget)")

    def wait_answer(self, timeout_s=60):
        """Ms after the spawn when it first answered a call."""
        deadline = time.monotonic() + timeout_s
        while True:
            try:
                self.call("version", timeout=5)
                return now_ms() - self.t0
            except (OSError, ValueError):
                self.alive()
                if time.monotonic() > deadline:
                    raise Failure(f"NZBGet does not answer (see {self.run}/nzbget)")
                time.sleep(0.002)

    def wait_history(self, count, timeout_s, poll_s):
        """Waits until its history holds count collections and nothing is
        queued or post-processed; the history."""
        deadline = time.monotonic() + timeout_s
        while True:
            try:
                history = self.call("history", False, timeout=30)
                if len(history) >= count and not self.call("listgroups", 0, timeout=30):
                    return history
            except (OSError, ValueError):
                pass  # not answering yet
            self.alive()
            if time.monotonic() > deadline:
                raise Failure(f"NZBGet did not finish within {timeout_s} s (see {self.run}/nzbget)")
            time.sleep(poll_s)

    def append(self, nzb, paused):
        content = base64.b64encode(Path(nzb).read_bytes()).decode()
        # NZBGet 21: name, content, category, priority, to top, paused,
        # dupe key, dupe score, dupe mode, post-processing parameters.
        if self.call("append", Path(nzb).name, content, "", 0, False, paused, "", 0, "SCORE",
                     []) <= 0:
            raise Failure(f"NZBGet refused {nzb}")

    def stop(self, timeout_s=120):
        """Shuts it down; the rusage of the daemon (wait4)."""
        try:
            self.call("shutdown", timeout=10)
        except (OSError, ValueError, Failure):
            pass
        deadline = time.monotonic() + timeout_s
        while True:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                _, status, usage = os.wait4(self.pid, 0)
                break
            time.sleep(0.002)
        return usage_figures(usage, self.t0, os.waitstatus_to_exitcode(status))


def check_nzbget_history(history, run, repaired=False):
    """Every collection of its history downloaded whole (and, where articles
    were missing, repaired by its par check)."""
    for h in history:
        if not str(h.get("Status", "")).startswith("SUCCESS"):
            raise Failure(f"NZBGet's history gives {h.get('Name')} {h.get('Status')} "
                          f"(see {run}/nzbget/nzbget.log)")
        if repaired and h.get("ParStatus") != "SUCCESS":
            raise Failure(f"NZBGet did not repair {h.get('Name')} (see {run}/nzbget/nzbget.log)")


def run_nzbget(ctx, run, connections, settings, repaired=False):
    """The daemon started, the NZB appended as soon as it answers, the daemon
    shut down once its history holds the collection (asked every 20 ms)."""
    offset = ctx.server.log_offset()
    daemon = NzbgetDaemon(run, ctx.server.port, connections, settings, ctx.cpus)
    daemon.start()
    try:
        daemon.wait_answer()
        daemon.append(copied_nzbs([ctx.nzb], run)[0], paused=False)
        history = daemon.wait_history(1, ctx.timeout, 0.02)
    finally:
        result = daemon.stop()
    check_nzbget_history(history, run, repaired)
    result.update(server_figures(ctx.server.log_since(offset), result["t0"]))
    compare_files(ctx.manifest, run / "nzbget/dst", data_only=True)
    return result


def pinned(args, cpus):
    """The program run on the given cores only (taskset), when cpus is set."""
    return ["taskset", "-c", cpus] + args if cpus else args


def usage_figures(usage, t0, exit_code):
    return {"t0": t0, "wall_s": (now_ms() - t0) / 1000.0, "cpu_s": usage.ru_utime + usage.ru_stime,
            "user_s": usage.ru_utime, "sys_s": usage.ru_stime,
            "rss_mib": usage.ru_maxrss / 1024.0, "minor_faults_k": usage.ru_minflt / 1000.0,
            "exit_code": exit_code}


def process_cpu_s(pid):
    """CPU seconds (user + sys, all threads) of a running process so far."""
    stat = Path(f"/proc/{pid}/stat").read_text()
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_rss_mib(pid):
    """Resident and peak resident memory of a running process (MiB)."""
    values = {}
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        key, _, rest = line.partition(":")
        if key in ("VmRSS", "VmHWM"):
            values[key] = int(rest.split()[0]) / 1024.0
    return values.get("VmRSS", 0.0), values.get("VmHWM", 0.0)


def wait_idle(pid, t0, quiet_s=0.5, limit_s=0.02, timeout_s=600):
    """Waits until the process has used less than limit_s of CPU in quiet_s;
    the ms after t0 when that quiet stretch began, and the CPU seconds then."""
    deadline = time.monotonic() + timeout_s
    samples = [(now_ms(), process_cpu_s(pid))]
    while time.monotonic() < deadline:
        time.sleep(0.02)
        samples.append((now_ms(), process_cpu_s(pid)))
        at, cpu = samples[-1]
        while samples[0][0] < at - quiet_s * 1000.0 and len(samples) > 1 and \
                samples[1][0] <= at - quiet_s * 1000.0:
            samples.pop(0)
        if at - samples[0][0] >= quiet_s * 1000.0 and cpu - samples[0][1] < limit_s:
            return samples[0][0] - t0, samples[0][1]
    raise Failure(f"process {pid} did not go idle within {timeout_s} s")
