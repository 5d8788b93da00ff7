#!/usr/bin/env python3
"""Stands in front of a simulated browser device's web page: serves every request from the
simulator's page server and writes one line per request to a log, so a test can see that the
program's browser asked for the page.

Usage: page_logger.py LISTEN_ADDRESS LISTEN_PORT PAGE_PORT LOG_FILE
"""
import http.server
import sys
import urllib.request

listen_address, listen_port, page_port, log_file = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(log_file, "a") as log:
            log.write("GET %s %s\n" % (self.path, self.headers.get("User-Agent", "-")))
        try:
            with urllib.request.urlopen("http://%s:%d%s" % (listen_address, page_port, self.path), timeout=5) as page:
                body = page.read()
                status = page.status
        except urllib.error.HTTPError as e:
            body, status = e.read(), e.code
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer((listen_address, listen_port), Handler).serve_forever()
