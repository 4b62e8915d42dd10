#!/usr/bin/env python3
"""The update tests' web server on 127.0.0.1: serves the files of a folder, and a few addresses
that misbehave on purpose. Also answers proxy requests (absolute addresses), asking for the
proxy's password first. Prints its port, then serves until killed.

  /auth/<name>   401 until the request carries user "user", password "secret"
  /redirect      302 to /PLUGIN.TXT
  /slow          sends 10 bytes of a longer answer, then nothing
  /stream        200,000 bytes in 2,000-byte pieces, one every 20 ms
  /big           a declared 100 MB answer
Every request line goes to the file named by the second argument, when given."""

import base64
import http.server
import os
import sys
import time

ROOT = sys.argv[1]
LOG = sys.argv[2] if len(sys.argv) > 2 else None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def credentials(self, header):
        value = self.headers.get(header, "")
        if not value.startswith("Basic "):
            return None
        return base64.b64decode(value[6:]).decode()

    def do_GET(self):
        path = self.path
        via_proxy = path.startswith("http://")
        if LOG:
            with open(LOG, "a") as f:
                f.write(("PROXY " if via_proxy else "") + path + " " + self.headers.get("User-Agent", "") + "\n")
        if via_proxy:
            if self.credentials("Proxy-Authorization") != "proxyuser:proxypw":
                return self.answer(407, b"proxy login", [("Proxy-Authenticate", 'Basic realm="proxy"')])
            path = "/" + path.split("/", 3)[3]
        if path.startswith("/auth/"):
            if self.credentials("Authorization") != "user:secret":
                return self.answer(401, b"login", [("WWW-Authenticate", 'Basic realm="updates"')])
            path = "/" + path[len("/auth/"):]
        if path == "/redirect":
            return self.answer(302, b"", [("Location", "/PLUGIN.TXT")])
        if path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            time.sleep(30)
            return
        if path == "/stream":
            self.send_response(200)
            self.send_header("Content-Length", "200000")
            self.end_headers()
            try:
                for _ in range(100):
                    self.wfile.write(b"s" * 2000)
                    self.wfile.flush()
                    time.sleep(0.02)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if path == "/big":
            self.send_response(200)
            self.send_header("Content-Length", str(100 * 1024 * 1024))
            self.end_headers()
            try:
                for _ in range(1600):
                    self.wfile.write(b"\0" * 65536)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        name = os.path.normpath(path.split("?")[0].lstrip("/").replace("%20", " "))
        full = os.path.join(ROOT, name)
        if name.startswith("..") or not os.path.isfile(full):
            return self.answer(404, b"not found")
        with open(full, "rb") as f:
            self.answer(200, f.read())


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
