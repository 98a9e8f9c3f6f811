#!/usr/bin/env python3
"""An unfriendly phone against the status endpoint, for the tests: one POST with a body of
300 MB, 2,000 idle connections and 200 request heads sent a byte a second, each kind from a
loopback address of its own (127.0.0.2 to .4), for SECONDS. Prints what the server let
through: how much body it read, how many idle connections it still held at the end, how
many slow heads it still held."""
import resource
import socket
import sys
import threading
import time

port, seconds = int(sys.argv[1]), float(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))
result = {}


def connect(source):
    s = socket.socket()
    s.bind((source, 0))
    s.settimeout(5)
    s.connect(("127.0.0.1", port))
    return s


def body():
    s = connect("127.0.0.2")
    total = 300 * 1024 * 1024
    s.sendall(b"POST /metrics HTTP/1.1\r\nHost: kiosk\r\nContent-Length: %d\r\n\r\n" % total)
    chunk, sent = b"x" * 65536, 0
    try:
        while sent < total:
            sent += s.send(chunk)
    except OSError:
        pass
    result["body_sent_bytes"] = sent


def still_open(s):
    s.setblocking(False)
    try:
        return s.recv(1) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False


def idle():
    held = []
    for _ in range(2000):
        try:
            held.append(connect("127.0.0.3"))
        except OSError:
            pass
    time.sleep(seconds)
    result["idle_still_open"] = sum(still_open(s) for s in held)


def slow():
    held = []
    for _ in range(200):
        try:
            held.append(connect("127.0.0.4"))
        except OSError:
            pass
    head = b"GET /metrics HTTP/1.1\r\nHost: kiosk\r\n" + b"X-Slow: " + b"a" * 1000
    end = time.time() + seconds
    i = 0
    while time.time() < end and i < len(head):
        for s in held:
            try:
                s.send(head[i:i + 1])
            except OSError:
                pass
        i += 1
        time.sleep(1)
    result["slow_still_open"] = sum(still_open(s) for s in held)


threads = [threading.Thread(target=f) for f in (body, idle, slow)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print(" ".join("%s=%s" % kv for kv in sorted(result.items())), flush=True)
