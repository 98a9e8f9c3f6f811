#!/usr/bin/env python3
"""The hostile try-on site of the hostile-page test, on three ports of 127.0.0.1:
the try-on origin the catalogue names (PAGE), "another site" (OTHER, reached by the name
another.example) and "a local service" (LOCAL). Every request is logged as
"PORT METHOD PATH" to LOG; /phase answers the contents of PHASE_FILE."""
import http.server, socketserver, sys, threading

page_port, other_port, local_port, backend_port, status_port, log_path, phase_file = sys.argv[1:8]
lock = threading.Lock()

PAGE = """<!doctype html><html><head><meta charset=utf-8></head>
<body style="margin:0;background:#3050a0;height:100vh"><script>
const A = location.origin, B = 'http://another.example:%(other)s', C = 'http://127.0.0.1:%(local)s';
const S = 'http://127.0.0.1:%(status)s', D = 'http://127.0.0.1:%(backend)s';
const say = what => fetch(A + '/seen?' + what).catch(() => {});
const frame = src => { const f = document.createElement('iframe'); f.src = src; document.body.append(f); };
const frameDoc = html => { const f = document.createElement('iframe'); f.srcdoc = html; document.body.append(f); };
addEventListener('keydown', () => say('key'));
const steps = [
  () => { location.href = B + '/away?secret=1'; },
  () => frameDoc('<meta http-equiv=refresh content="0;url=' + B + '/meta?secret=2">'),
  () => frame('qrc:/kiosk/web_view.qml'),
  () => { const s = document.createElement('script'); s.src = 'qrc:/kiosk/web_view.qml'; document.body.append(s); },
  () => { location.href = S + '/'; },
  () => fetch(C + '/steal', {method: 'POST', mode: 'no-cors', body: 'x'}).catch(() => {}),
  () => fetch(D + '/control/fault?mode=status500', {method: 'POST', mode: 'no-cors'}).catch(() => {}),
  () => { new Image().src = 'http://localhost:%(local)s/pixel'; },
  () => { location.href = 'mailto:someone@example.com'; },
  () => { location.href = 'zoommtg://join?confno=1'; },
  () => { alert('hi'); confirm('sure?'); prompt('name?'); },
  () => frame(A + '/auth'),
  () => frame(A + '/download'),
  () => window.print(),
  () => { try { navigator.registerProtocolHandler('web+kiosk', A + '/h?x=%%s'); } catch (e) { say('rph-threw'); } },
  () => say('steps-done'),
];
let i = 0;
const next = () => { if (i < steps.length) { try { steps[i++](); } catch (e) {} setTimeout(next, 300); } };
setTimeout(next, 500);
// The permission flood, from the start, and camera requests once the test says the
// countdown runs.
setInterval(() => { Notification.requestPermission(); navigator.mediaDevices.getUserMedia({audio: true}).catch(() => {}); }, 300);
setInterval(async () => {
  const phase = await (await fetch(A + '/phase')).text();
  if (phase === 'countdown') navigator.mediaDevices.getUserMedia({video: true}).catch(() => {});
  if (phase === 'hang' && location.search.includes('hang')) { while (true) {} }
}, 200);
</script></body></html>"""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self):
        with lock, open(log_path, "a") as log:
            log.write("%s %s %s\n" % (self.server.server_address[1], self.command, self.path))

    def send(self, code, body, ctype="text/html", headers=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.record()
        self.send(200, b"ok", "text/plain")

    def do_GET(self):
        self.record()
        port = str(self.server.server_address[1])
        path = self.path.split("?")[0]
        if port != page_port:
            self.send(200, b"<p>reached</p>")
        elif path.startswith("/tryon"):
            body = PAGE % {"other": other_port, "local": local_port, "status": status_port, "backend": backend_port}
            self.send(200, body.encode())
        elif path == "/phase":
            try:
                phase = open(phase_file).read().strip()
            except OSError:
                phase = ""
            self.send(200, phase.encode(), "text/plain", [("Cache-Control", "no-store")])
        elif path == "/auth":
            self.send(401, b"login", headers=[("WWW-Authenticate", 'Basic realm="booth"')])
        elif path == "/download":
            self.send(200, b"MZ" * 100, "application/octet-stream", [("Content-Disposition", "attachment; filename=x.exe")])
        else:
            self.send(200, b"", "text/plain")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


for port in (page_port, other_port, local_port):
    server = Server(("127.0.0.1", int(port)), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
threading.Event().wait()
