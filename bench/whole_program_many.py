"""The whole-program benchmark's scenarios with many NZBs (driven by
bench/whole_program.py):

- many collections: N small NZBs at once (three generated files of
  1,000,000 bytes and a 5 % PAR2 set each, 8 connections), until every file
  is downloaded and checked against its set. Zendrik gets them all on its
  command line (`/connect NZB... /quitwhendone`); NZBGet's daemon gets them
  over JSON-RPC as soon as it answers and is shut down once its history
  holds every one, each downloaded whole (its par check runs only where
  articles are missing). Wall time runs from the spawn to the process's end.

- a large queue: N paused NZBs of 80 segments each. First they are added
  (Zendrik: `/p:NZB... /quitwhendone`; NZBGet's daemon: `append` paused over
  JSON-RPC, until its queue lists them all), then the program is started again with the saved
  queue and timed until it answers (Zendrik: the remote-control command MINF,
  which its window's event loop answers; NZBGet: the JSON-RPC call
  `version`) and until it is idle (less than 20 ms of CPU in 0.5 s).
"""

import os
import signal
import socket
import struct
import subprocess
import time
from pathlib import Path

from whole_program_peers import (Failure, NzbgetDaemon, check_nzbget_history, compare_files,
                                 copied_nzbs, now_ms, pinned, prepare_zendrik_folder,
                                 process_cpu_s, process_rss_mib, run_measured,
                                 run_zendrik_until_done, server_figures, usage_figures, wait_idle,
                                 zendrik_env, zendrik_program)


def check_collections(collections, folder, data_only=False):
    found = {p.name: p for p in Path(folder).rglob("*") if p.is_file()}
    for manifest in collections:
        compare_files(manifest, folder, found, data_only)


# --- Many collections ----------------------------------------------------------


def zendrik_many_args(ctx, run, connections, collections, cache_mb=0):
    prepare_zendrik_folder(ctx.build, run, ctx.server.port, connections, cache_mb * 1048576)
    nzbs = copied_nzbs([c["nzb"] for c in collections], run / "nzbs")
    return [zendrik_program(ctx.build), "/connect"] + nzbs + ["/quitwhendone"]


def run_many_zendrik(ctx, run, connections, collections, cache_mb=0):
    args = zendrik_many_args(ctx, run, connections, collections, cache_mb)
    result = run_zendrik_until_done(ctx, run, args, len(collections))
    check_collections(collections, run / "downloads")
    return result


def run_many_nzbget(ctx, run, connections, collections, settings):
    offset = ctx.server.log_offset()
    daemon = NzbgetDaemon(run, ctx.server.port, connections, settings, ctx.cpus)
    daemon.start()
    try:
        daemon.wait_answer()
        for nzb in copied_nzbs([c["nzb"] for c in collections], run / "nzbs"):
            daemon.append(nzb, paused=False)
        history = daemon.wait_history(len(collections), ctx.timeout, 0.25)
    finally:
        result = daemon.stop()
    check_nzbget_history(history, run)
    result.update(server_figures(ctx.server.log_since(offset), result["t0"]))
    check_collections(collections, run / "nzbget/dst", data_only=True)
    return result


# --- A large queue ---------------------------------------------------------------


def remote_minf(run, timeout_s=0.5):
    """Sends MINF to Zendrik's remote-control socket; its answer, or None
    while nothing listens there yet."""
    path = str(run / "runtime/zendrik/remote.socket")
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(timeout_s)
            s.connect(path)
            s.sendall(struct.pack("<i", 5) + b"MINF\0")
            answer = b""
            while len(answer) < 4:
                chunk = s.recv(4 - len(answer))
                if not chunk:
                    return None
                answer += chunk
            return struct.unpack("<i", answer)[0]
    except OSError:
        return None


def run_queue_zendrik(ctx, run, nzbs, cache_mb=0):
    prepare_zendrik_folder(ctx.build, run, ctx.server.port, 8, cache_mb * 1048576)
    args = [zendrik_program(ctx.build)] + copied_nzbs(nzbs, run / "nzbs", "/p:") + [
        "/quitwhendone"]
    added = run_measured(pinned(args, ctx.cpus), zendrik_env(run), run, run / "zendrik-add.out",
                         ctx.timeout)
    if added["exit_code"] != 0:
        raise Failure(f"zendrik ended with code {added['exit_code']} (see {run}/zendrik-add.out)")
    with open(run / "zendrik.out", "wb") as out:
        t0 = now_ms()
        process = subprocess.Popen(pinned([zendrik_program(ctx.build)], ctx.cpus),
                                   env=zendrik_env(run), cwd=run,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            deadline = time.monotonic() + ctx.timeout
            while remote_minf(run) != 1337:
                if process.poll() is not None or time.monotonic() > deadline:
                    raise Failure(f"Zendrik does not answer (see {run}/zendrik.out)")
                time.sleep(0.002)
            answer_ms = now_ms() - t0
            idle_ms, idle_cpu = wait_idle(process.pid, t0)
            rss, _ = process_rss_mib(process.pid)
        finally:
            if process.poll() is None:
                os.kill(process.pid, signal.SIGTERM)
            _, status, usage = os.wait4(process.pid, 0)
    started = usage_figures(usage, t0, os.waitstatus_to_exitcode(status))
    return queue_figures(added, answer_ms, idle_ms, idle_cpu, rss, started)


def run_queue_nzbget(ctx, run, nzbs, settings):
    server = NzbgetDaemon(run, ctx.server.port, 8, settings, ctx.cpus)
    server.start()
    try:
        server.wait_answer()
        for nzb in copied_nzbs(nzbs, run / "nzbs"):
            server.append(nzb, paused=True)
        while len(server.call("listgroups", 0)) < len(nzbs):
            server.alive()
            time.sleep(0.05)
        add_ms = now_ms() - server.t0
        add_cpu = process_cpu_s(server.pid)
    finally:
        added = server.stop()
    added.update({"wall_s": add_ms / 1000.0, "cpu_s": add_cpu})
    server.start()
    try:
        answer_ms = server.wait_answer()
        idle_ms, idle_cpu = wait_idle(server.pid, server.t0)
        rss, _ = process_rss_mib(server.pid)
        queued = len(server.call("listgroups", 0))
    finally:
        started = server.stop()
    if queued != len(nzbs):
        raise Failure(f"NZBGet's queue held {queued} NZBs after the start, not {len(nzbs)}")
    return queue_figures(added, answer_ms, idle_ms, idle_cpu, rss, started)


def queue_figures(added, answer_ms, idle_ms, idle_cpu, rss, started):
    return {"add_wall_s": added["wall_s"], "add_cpu_s": added["cpu_s"],
            "answer_s": answer_ms / 1000.0, "idle_s": idle_ms / 1000.0, "idle_cpu_s": idle_cpu,
            "idle_rss_mib": rss, "peak_rss_mib": started["rss_mib"],
            "exit_code": started["exit_code"]}
