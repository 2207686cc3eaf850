#!/usr/bin/env python3
"""Runs a command with the scripted HTTP servers of http_test_server.py on 127.0.0.1.

    with_http_server.py [--lifetime S] [--port80] -- command args...

The command sees:
  BRAXO_HTTP_TEST_PORT   the first server's port
  BRAXO_HTTP_TEST_PORT2  the second server's port (another host, for redirects)
  BRAXO_HTTP_TEST_DIR    a fresh folder served under /files/ (removed afterwards)
  BRAXO_HTTP_TEST_PORT80 "80" when --port80 was given and port 80 could be bound, else unset
Only one test executable at a time can hold port 80, so only the one whose tests need it asks.
Environment variables pass through Wine, so a Windows test run as "wine test.exe" works alike.
The exit status is the command's; the servers stop when it ends (or after their lifetime).
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_test_server  # noqa: E402


def main(argv):
    lifetime = 1800
    port80 = False
    while argv and argv[0] in ("--lifetime", "--port80"):
        if argv[0] == "--port80":
            port80 = True
            argv = argv[1:]
        elif len(argv) >= 2:
            lifetime = float(argv[1])
            argv = argv[2:]
        else:
            break
    if argv and argv[0] == "--":
        argv = argv[1:]
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    folder = tempfile.mkdtemp(prefix="braxo-http-")
    servers, ports = http_test_server.start_servers(folder, extra_ports=[80] if port80 else [], lifetime=lifetime)
    env = dict(os.environ)
    env["BRAXO_HTTP_TEST_PORT"] = str(ports[0])
    env["BRAXO_HTTP_TEST_PORT2"] = str(ports[1])
    env["BRAXO_HTTP_TEST_DIR"] = folder
    env.pop("BRAXO_HTTP_TEST_PORT80", None)
    if 80 in ports:
        env["BRAXO_HTTP_TEST_PORT80"] = "80"
    try:
        return subprocess.call(argv, env=env, timeout=lifetime)
    except subprocess.TimeoutExpired:
        print("with_http_server: the command ran longer than %d s" % lifetime, file=sys.stderr)
        return 1
    finally:
        http_test_server.stop_servers(servers)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
