"""Serves the try-on benchmark's camera page and appends its reports to one file per page:
    server.py PORT FOLDER       (lines "t page camera error" in FOLDER/WHO.txt)"""
import http.server
import os
import sys
import urllib.parse

port, folder = int(sys.argv[1]), sys.argv[2]
page = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "camera.html"), "rb").read()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        q = urllib.parse.parse_qs(url.query)
        if url.path == "/report":
            who = "".join(ch for ch in q.get("who", ["page"])[0] if ch.isalnum())
            with open(os.path.join(folder, who + ".txt"), "a") as f:
                f.write("%s %s %s %s\n" % (q.get("t", ["0"])[0], q.get("page", ["0"])[0],
                                           q.get("camera", ["0"])[0], q.get("error", [""])[0] or "-"))
            body, kind = b"", "text/plain"
        else:
            body, kind = page, "text/html; charset=utf-8"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
