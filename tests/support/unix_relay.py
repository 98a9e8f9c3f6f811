#!/usr/bin/env python3
"""Relays connections to a local socket that only another mount namespace can see.

    unix_relay.py LISTEN TARGET

LISTEN is an abstract socket name (no leading NUL; the X libraries try the abstract name
/tmp/.X11-unix/XN first), TARGET a socket path such as /proc/PID/root/tmp/.X11-unix/X0,
which root can reach from outside that namespace. Runs until killed.
"""
import socket
import sys
import threading


def pump(src: socket.socket, dst: socket.socket) -> None:
    try:
        while data := src.recv(65536):
            dst.sendall(data)
    except OSError:
        pass
    finally:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def main() -> None:
    listen, target = sys.argv[1], sys.argv[2]
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind("\0" + listen)
    server.listen(16)
    while True:
        client, _ = server.accept()
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            upstream.connect(target)
        except OSError as e:
            print(f"unix_relay: {target}: {e}", file=sys.stderr)
            client.close()
            continue
        for a, b in ((client, upstream), (upstream, client)):
            threading.Thread(target=pump, args=(a, b), daemon=True).start()


if __name__ == "__main__":
    main()
