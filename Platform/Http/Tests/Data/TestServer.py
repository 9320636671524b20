#!/usr/bin/python3
"""An HTTP server on 127.0.0.1 for the tests of the HTTP requests.

    TestServer.py ROUTES LOG [--tls CERT KEY]

Prints "PORT <n>" once it listens. Every request is appended to LOG (its
request line, its headers, its body after "Body: ") before it is answered.
ROUTES is a JSON file, read again for every request, mapping a path (with its
query, else without it, else "*") to an answer:
    status, reason       the status line (200 "OK")
    headers              [[name, value], ...]
    body                 a file whose bytes are the body
    mode                 "normal", "chunked" (pieces of "piece" bytes),
                         "slow" (one byte every 50 ms), "hold" (never answers)
    user, password       Basic credentials the request must carry, else 401
An unknown path answers 404.
"""

import base64
import http.server
import json
import socketserver
import ssl
import sys
import threading
import time

ROUTES, LOG = sys.argv[1], sys.argv[2]
LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with LOG_LOCK, open(LOG, "ab") as log:
            log.write(self.requestline.encode("latin-1") + b"\n")
            for name, value in self.headers.items():
                log.write(("%s: %s\n" % (name, value)).encode("latin-1"))
            if body:
                log.write(b"Body: " + body + b"\n")
            log.write(b"\n")
        with open(ROUTES) as f:
            routes = json.load(f)
        route = routes.get(self.path) or routes.get(self.path.split("?")[0]) or routes.get("*")
        if route is None:
            self.reply(404, "Not Found", [], b"")
            return
        if "user" in route:
            expected = "Basic " + base64.b64encode(
                ("%s:%s" % (route["user"], route["password"])).encode()).decode()
            if self.headers.get("Authorization") != expected:
                self.reply(401, "Unauthorized", [["WWW-Authenticate", 'Basic realm="forms"']], b"")
                return
        content = b""
        if "body" in route:
            with open(route["body"], "rb") as f:
                content = f.read()
        mode = route.get("mode", "normal")
        if mode == "hold":
            while True:
                time.sleep(60)
        self.send_response(route.get("status", 200), route.get("reason", "OK"))
        for name, value in route.get("headers", []):
            self.send_header(name, value)
        if mode == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            piece = route.get("piece", 1000)
            for at in range(0, len(content), piece):
                part = content[at:at + piece]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        if mode == "slow":
            for at in range(len(content)):
                self.wfile.write(content[at:at + 1])
                self.wfile.flush()
                time.sleep(0.05)
            return
        if self.command != "HEAD":
            self.wfile.write(content)

    def reply(self, status, reason, headers, content):
        self.send_response(status, reason)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(content)))
        self.end_headers()
        self.wfile.write(content)

    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = answer


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hung up, or refused the certificate


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3 and sys.argv[3] == "--tls":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[4], sys.argv[5])
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    def finish_request(request, client_address, serve=server.finish_request):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError):
            return
        serve(request, client_address)

    server.finish_request = finish_request
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
