#!/usr/bin/env python3
"""A throw-away HTTPS server for the update tests, on 127.0.0.1 only.

usage: update_server.py <folder> <cert> <key> <request log>

Serves the files of <folder>; a path "/slow/<name>" serves <name> in small
pieces with pauses (for stopping a download midway), a path "/chunked/<name>"
serves it chunked, without announcing its length. Prints the port on the
first line, logs each request's path to <request log>, and ends when its
standard input closes or after five minutes at the latest.
"""
import http.server
import os
import ssl
import sys
import threading
import time

folder, cert, key, log_path = sys.argv[1:5]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        slow = self.path.startswith("/slow/")
        chunked = self.path.startswith("/chunked/")
        name = self.path.lstrip("/").split("/", 1)[1] if slow or chunked else self.path.lstrip("/")
        path = os.path.join(folder, name)
        if "/" in name or name.startswith(".") or not os.path.isfile(path):
            self.send_error(404)
            return
        size = os.path.getsize(path)
        if chunked:
            self.protocol_version = "HTTP/1.1"  # chunks exist only there
        self.send_response(200)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(size))
        self.end_headers()
        try:
            with open(path, "rb") as body:
                while True:
                    piece = body.read(4096 if slow else 1 << 16 if chunked else 1 << 20)
                    if not piece:
                        break
                    if chunked:
                        piece = b"%x\r\n" % len(piece) + piece + b"\r\n"
                    self.wfile.write(piece)
                    if slow:
                        self.wfile.flush()
                        time.sleep(0.05)
                if chunked:
                    self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)


def stop_when_told():
    sys.stdin.read()
    server.shutdown()


threading.Thread(target=stop_when_told, daemon=True).start()
threading.Timer(300, server.shutdown).start()
server.serve_forever()
os._exit(0)
