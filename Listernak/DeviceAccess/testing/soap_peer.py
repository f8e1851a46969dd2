#!/usr/bin/python3
"""A scripted device for the network transport's tests: every POST is checked the way an
outside reader sees it (header names, Content-Type, the multipart/related package through
email.parser, the SOAP part through xmllint) and a JSON line of findings is appended to the
report file; the reply is the "Session Full" fault for the first N requests, then the reply block
as an XOP attachment. Prints "listening on 127.0.0.1 port P" first."""

import argparse
import http.server
import json
import re
import subprocess
import sys
import tempfile
from email.parser import BytesParser
from email import policy

CONTENT_TYPE = re.compile(
    r'Multipart/Related;boundary="(uuid:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-'
    r'[0-9a-f]{12})";start="<id0>";start-info="text/xml";type="application/xop\+xml"$')
ENVELOPE = "http://www.w3.org/2003/05/soap-envelope"

TIGHT_FAULT = (
    '<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>'
    '<soap:Fault><soap:Code><soap:Value>%s</soap:Value></soap:Code><soap:Reason>'
    '<soap:Text xml:lang="en">%s</soap:Text></soap:Reason></soap:Fault></soap:Body>'
    '</soap:Envelope>')
SPACED_FAULT = (
    '<?xml version="1.0" encoding="UTF-8"?>\n<soap:Envelope xmlns:soap="%s">\n <soap:Body>\n'
    '  <soap:Fault>\n   <soap:Code>\n    <soap:Value>%s</soap:Value>\n   </soap:Code>\n'
    '   <soap:Reason>\n    <soap:Text xml:lang="en">%s</soap:Text>\n   </soap:Reason>\n'
    '  </soap:Fault>\n </soap:Body>\n</soap:Envelope>\n')


def check_request(handler, body):
    errors = []
    names = sorted(handler.headers.keys())
    if names != sorted(["HOST", "User-Agent", "Content-Type", "Content-Length"]):
        errors.append("header names %r" % names)
    content_type = handler.headers.get("Content-Type", "")
    match = CONTENT_TYPE.match(content_type)
    if not match:
        errors.append("content type %r" % content_type)
        return errors, None
    boundary = match.group(1).encode()
    if body.count(boundary) != 3:
        errors.append("boundary occurs %d times" % body.count(boundary))
    message = BytesParser(policy=policy.compat32).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    if message.get_content_type() != "multipart/related" or not message.is_multipart():
        errors.append("not multipart/related")
        return errors, None
    parts = message.get_payload()
    ids = [part["Content-ID"] for part in parts]
    if ids != ["<id0>", "<id1>"]:
        errors.append("content ids %r" % ids)
        return errors, None
    with tempfile.NamedTemporaryFile(suffix=".xml") as soap:
        soap.write(parts[0].get_payload(decode=True))
        soap.flush()
        lint = subprocess.run(["xmllint", "--noout", soap.name], capture_output=True)
        if lint.returncode != 0:
            errors.append("xmllint: " + lint.stderr.decode(errors="replace"))
    return errors, parts[1].get_payload(decode=True)


def xop_reply(block, namespace):
    document = (
        '<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s">'
        '<SOAP-ENV:Body><m:AioCmdBinResponse xmlns:m="%s"><m:Data xmlns:xop='
        '"http://www.w3.org/2004/08/xop/include"><xop:Include href="cid:id1"/></m:Data>'
        '</m:AioCmdBinResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>' % (ENVELOPE, namespace))
    boundary = b"MIMEBoundary_peer"
    body = (b"--" + boundary + b"\r\nContent-ID: <id0>\r\nContent-Type: application/xop+xml;"
            b"type=\"application/soap+xml\"\r\n\r\n" + document.encode() + b"\r\n--" + boundary +
            b"\r\nContent-ID: <id1>\r\nContent-Transfer-Encoding: binary\r\n\r\n" + block +
            b"\r\n--" + boundary + b"--\r\n")
    content_type = ('multipart/related; type="application/xop+xml"; boundary="%s"; '
                    'start="<id0>"' % boundary.decode())
    return content_type, body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--report", required=True)
    parser.add_argument("--session-full", type=int, default=0)
    parser.add_argument("--form", choices=["500", "200"], default="500")
    parser.add_argument("--reply-hex", default="")
    parser.add_argument("--namespace", default="urn:uuid:7BA95E16-D50C-4b41-96AB-923C11E4ED0E")
    args = parser.parse_args()
    state = {"count": 0}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def answer(self, status, content_type, body):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True

        def do_GET(self):
            self.answer(200, "text/html", b"<html></html>")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            errors, attachment = check_request(self, body)
            with open(args.report, "a") as report:
                report.write(json.dumps({"path": self.path, "errors": errors,
                                         "attachment": (attachment or b"").hex()}) + "\n")
            state["count"] += 1
            if state["count"] <= args.session_full:
                fault = SPACED_FAULT if args.form == "200" else TIGHT_FAULT
                self.answer(int(args.form), "application/soap+xml; charset=utf-8",
                            (fault % (ENVELOPE, "soap:Receiver", "Session Full")).encode())
                return
            content_type, reply = xop_reply(bytes.fromhex(args.reply_hex), args.namespace)
            self.answer(200, content_type, reply)

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print("listening on 127.0.0.1 port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
