#!/usr/bin/python3
"""The server's service for the tests: replies from a table, records requests.

Usage: ServerService.py TABLE RECORD. TABLE is JSON {"<path>": [status, body]} (status 0: no answer);
every request is appended to RECORD as one JSON line. The port goes to stdout.
"""
import http.server
import json
import sys

table_path, record_path = sys.argv[1], sys.argv[2]


class Handler(http.server.BaseHTTPRequestHandler):
    def reply(self, body_in):
        with open(record_path, "a", encoding="utf-8") as record:
            record.write(json.dumps({"verb": self.command, "path": self.path, "body": body_in}) + "\n")
        with open(table_path, encoding="utf-8") as table_file:
            table = json.load(table_file)
        status, body = table.get(self.path, [404, ""])
        if status == 0:  # no answer at all
            self.close_connection = True
            return
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.reply("")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.reply(self.rfile.read(length).decode("utf-8"))

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
