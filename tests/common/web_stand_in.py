# A web server for the transfer tests: serves a folder on 127.0.0.1, over TLS when given a
# certificate and key; a POST answers its own body. Prints its port on the first line of its output.
import http.server
import json
import os
import ssl
import sys
import time

root, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    # A field-forms list service under "/rest/": GET answers <root><path>.json, PUT appends
    # {"method", "path", "authorization", "body"} to <root>/requests.jsonl (GETs too) and answers
    # 500 when its rank among the PUTs equals the number in <root>/put_fails_at.
    def record(self, body=""):
        with open(os.path.join(root, "requests.jsonl"), "a", encoding="utf-8") as log:
            log.write(json.dumps({"method": self.command, "path": self.path,
                                  "authorization": self.headers.get("Authorization", ""),
                                  "body": body}) + "\n")

    def answer(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_PUT(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8")
        self.record(body)
        puts = sum(1 for line in open(os.path.join(root, "requests.jsonl"), encoding="utf-8")
                   if json.loads(line)["method"] == "PUT")
        fail = os.path.join(root, "put_fails_at")
        if os.path.exists(fail) and int(open(fail).read()) == puts:
            self.answer(500)
            return
        self.answer(200, b"{}")

    def do_GET(self):
        if self.path.startswith("/rest/"):
            self.record()
            name = os.path.join(root, self.path.lstrip("/") + ".json")
            if not os.path.isfile(name):
                self.answer(404)
                return
            self.answer(200, open(name, "rb").read())
            return
        if self.path == "/close":
            self.close_connection = True  # no answer at all
            return
        if self.path == "/slow":
            time.sleep(5)  # long enough for a client to give up first
            self.send_error(404)
            return
        if self.path.startswith("/to?"):
            self.send_response(302)
            self.send_header("Location", self.path[4:])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def do_POST(self):
        # Answers the request's body and content type.
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(200)
        self.send_header("Content-Type", self.headers.get("Content-Type", ""))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
