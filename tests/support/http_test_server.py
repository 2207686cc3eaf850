#!/usr/bin/env python3
"""A scripted HTTP/1.0 server on 127.0.0.1 for the HTTP client and http:// file tests.

Every answer is chosen by the request path; several are broken on purpose. Each connection
serves one request and is then closed (HTTP/1.0). The servers stop by themselves after
their lifetime, and every wait inside a handler is bounded.

Paths:
  /echo                 200, the body is the raw request (line, headers, body) as received
  /status/<code>        that status, a small body, and secret-bearing headers
  /files/<name>         the file <name> from the served folder, or 404
  /typed/<kind>/<name>  the same file with Content-Type image/<kind>, or none for "none"
  /count/<path>         the number of requests seen so far for /<path>
  /to/<path>            302 to /<path> on this server
  /to-port/<port>/<path> 302 to /<path> on 127.0.0.1:<port>
  /loop                 302 to /loop, forever
  /relative             302 with a relative Location
  /long-location        302 to a URL of 600 characters after "http://"
  /no-location          302 without Location, with a body
  /short-body           Content-Length 100, 50 bytes sent
  /lower-length         "content-length: 100", 50 bytes sent
  /bad-length           "Content-Length: 12abc"
  /no-length            3000 bytes, no Content-Length, ended by the close
  /bad-status           a status line that does not begin with HTTP/
  /close-in-header      part of a header, then an orderly close
  /reset-in-header      part of a header, then a reset
  /reset-in-body        Content-Length 100000, 5000 bytes, then a reset
  /huge-header          a header that grows past 70 KiB and never ends
  /silent               reads the request, sends nothing
  /silent-body          a header and 10 of 1000 body bytes, then nothing
  /slow                 1000 bytes in 10 parts, 150 ms apart
"""
import os
import select
import socket
import socketserver
import struct
import threading
import time

SILENCE_SECONDS = 20  # how long a silent answer holds its connection at most
REQUEST_LIMIT = 1 << 20


class State:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.counts = {}

    def count(self, path):
        with self.lock:
            self.counts[path] = self.counts.get(path, 0) + 1

    def seen(self, path):
        with self.lock:
            return self.counts.get(path, 0)


def read_request(conn):
    """The raw request bytes: the header up to its empty line and Content-Length bytes of body."""
    conn.settimeout(10)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
        if len(data) > REQUEST_LIMIT:
            return data
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            try:
                length = int(value.strip())
            except ValueError:
                length = 0
    length = max(0, min(length, REQUEST_LIMIT))
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return head + b"\r\n\r\n" + rest


def reset(conn):
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


def hold_silently(conn):
    """Sends nothing until the client gives up or the silence limit passes."""
    end = time.monotonic() + SILENCE_SECONDS
    while time.monotonic() < end:
        readable, _, _ = select.select([conn], [], [], 0.1)
        if readable:
            try:
                if not conn.recv(4096):
                    return
            except OSError:
                return


def answer(status, body=b"", headers=(), length=True):
    text = "HTTP/1.0 %d Scripted\r\nServer: braxo-test\r\n" % status
    for name, value in headers:
        text += "%s: %s\r\n" % (name, value)
    if length:
        text += "Content-Length: %d\r\n" % len(body)
    return text.encode("latin-1") + b"\r\n" + body


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        conn = self.request
        state = self.server.state
        port = self.server.server_address[1]
        try:
            raw = read_request(conn)
        except OSError:
            return
        line = raw.split(b"\r\n", 1)[0].decode("latin-1")
        parts = line.split(" ")
        target = parts[1] if len(parts) >= 2 else "/"
        path = target.split("?", 1)[0]
        state.count(path)
        try:
            self.route(conn, state, port, path, raw)
        except OSError:
            pass

    def route(self, conn, state, port, path, raw):
        send = conn.sendall
        if path == "/echo":
            send(answer(200, raw))
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):] or "500")
            send(answer(code, b"status %d body" % code,
                        [("Set-Cookie", "session=SECRET-COOKIE"),
                         ("WWW-Authenticate", 'Basic realm="SECRET-REALM"')]))
        elif path.startswith("/typed/"):
            kind, _, name = path[len("/typed/"):].partition("/")
            full = os.path.join(state.folder, os.path.basename(name))
            if not name or not os.path.isfile(full):
                send(answer(404, b"not found"))
                return
            with open(full, "rb") as f:
                body = f.read()
            typed = b"" if kind == "none" else b"Content-Type: image/%s\r\n" % kind.encode()
            send(b"HTTP/1.0 200 OK\r\n" + typed + b"Content-Length: %d\r\n\r\n" % len(body) + body)
        elif path.startswith("/files/"):
            name = os.path.basename(path[len("/files/"):])
            full = os.path.join(state.folder, name)
            if not name or not os.path.isfile(full):
                send(answer(404, b"not found"))
                return
            with open(full, "rb") as f:
                size = os.fstat(f.fileno()).st_size
                send(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                     b"Content-Length: %d\r\n\r\n" % size)
                conn.settimeout(30)
                conn.sendfile(f)
        elif path.startswith("/count/"):
            send(answer(200, str(state.seen("/" + path[len("/count/"):])).encode()))
        elif path.startswith("/to/"):
            send(answer(302, b"moved", [("Location", "http://127.0.0.1:%d/%s" % (port, path[len("/to/"):]))]))
        elif path.startswith("/to-port/"):
            other, _, rest = path[len("/to-port/"):].partition("/")
            send(answer(302, b"moved", [("Location", "http://127.0.0.1:%s/%s" % (other, rest))]))
        elif path == "/loop":
            send(answer(302, b"loop body", [("Location", "http://127.0.0.1:%d/loop" % port)]))
        elif path == "/relative":
            send(answer(302, b"", [("Location", "/echo")]))
        elif path == "/long-location":
            send(answer(302, b"", [("Location", "http://127.0.0.1:%d/%s" % (port, "a" * 600))]))
        elif path == "/no-location":
            send(answer(302, b"moved without location"))
        elif path == "/short-body":
            send(answer(200, b"x" * 50, [("Content-Length", "100")], length=False))
        elif path == "/lower-length":
            send(answer(200, b"x" * 50, [("content-length", "100")], length=False))
        elif path == "/bad-length":
            send(answer(200, b"x" * 12, [("Content-Length", "12abc")], length=False))
        elif path == "/no-length":
            send(answer(200, bytes(range(256)) * 11 + b"z" * 184, length=False))
        elif path == "/bad-status":
            send(b"HTTX/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody")
        elif path == "/close-in-header":
            send(b"HTTP/1.0 200 OK\r\nContent-Le")
        elif path == "/reset-in-header":
            send(b"HTTP/1.0 200 OK\r\nContent-Le")
            time.sleep(0.1)
            reset(conn)
        elif path == "/reset-in-body":
            send(b"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"r" * 5000)
            time.sleep(0.2)
            reset(conn)
        elif path == "/huge-header":
            send(b"HTTP/1.0 200 OK\r\n")
            filler = b"X-Filler: " + b"f" * 1000 + b"\r\n"
            for _ in range(72):
                send(filler)
            hold_silently(conn)
        elif path == "/silent":
            hold_silently(conn)
        elif path == "/silent-body":
            send(b"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + b"s" * 10)
            hold_silently(conn)
        elif path == "/slow":
            send(b"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n")
            for _ in range(10):
                time.sleep(0.15)
                send(b"w" * 100)
        else:
            send(answer(404, b"no such script"))


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64


def start_servers(folder, extra_ports=(), lifetime=900):
    """Two servers on free ports (a second host for redirect tests), and one more on each of
    extra_ports that can be bound. Returns (servers, ports). All stop after lifetime seconds."""
    state = State(folder)
    servers = []
    ports = []
    for wanted in [0, 0] + list(extra_ports):
        try:
            server = Server(("127.0.0.1", wanted), Handler)
        except OSError:
            if wanted:
                continue
            raise
        server.state = state
        servers.append(server)
        ports.append(server.server_address[1])
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()

    def stop_later():
        time.sleep(lifetime)
        stop_servers(servers)

    threading.Thread(target=stop_later, daemon=True).start()
    return servers, ports


def stop_servers(servers):
    for server in servers:
        server.shutdown()
        server.server_close()


if __name__ == "__main__":
    import argparse

    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folder", default=".", help="folder served under /files/")
    parser.add_argument("--lifetime", type=float, default=300, help="seconds until the servers stop")
    args = parser.parse_args()
    servers, ports = start_servers(os.path.abspath(args.folder), lifetime=args.lifetime)
    print("serving on 127.0.0.1 ports %d and %d for %d s" % (ports[0], ports[1], args.lifetime), flush=True)
    time.sleep(args.lifetime + 1)
