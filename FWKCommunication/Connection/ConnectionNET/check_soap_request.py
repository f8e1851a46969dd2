"""Checks a captured SOAP request with an independent MIME parser.

usage: check_soap_request.py <raw request file> <expected command block file>
Prints what is wrong and exits 1, or exits 0.
"""
import re
import subprocess
import sys
import tempfile
from email import policy
from email.parser import BytesParser


def fail(msg):
    print(msg)
    sys.exit(1)


raw = open(sys.argv[1], "rb").read()
block = open(sys.argv[2], "rb").read()

head, sep, body = raw.partition(b"\r\n\r\n")
if not sep:
    fail("no end of the request head")
lines = head.decode("ascii").split("\r\n")
fields = {}
for line in lines[1:]:
    name, _, value = line.partition(":")
    fields[name.strip().lower()] = value.strip()
if int(fields.get("content-length", "-1")) != len(body):
    fail("Content-Length does not frame the body")

ctype = fields.get("content-type", "")
m = re.search(r'boundary="([^"]*)"', ctype)
if not m:
    fail("no boundary in " + ctype)
boundary = m.group(1)
if not re.fullmatch(r"uuid:[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}", boundary):
    fail("boundary shape: " + boundary)

msg = BytesParser(policy=policy.compat32).parsebytes(
    b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + body)
if not msg.is_multipart():
    fail("not multipart")
if msg.get_content_type() != "multipart/related":
    fail("type " + msg.get_content_type())
if msg.get_param("start") != "<id0>" or msg.get_param("type") != "application/xop+xml":
    fail("start/type parameters")
parts = msg.get_payload()
if len(parts) != 2:
    fail("%d parts" % len(parts))
if parts[0]["Content-ID"] != "<id0>" or parts[1]["Content-ID"] != "<id1>":
    fail("content ids %r %r" % (parts[0]["Content-ID"], parts[1]["Content-ID"]))
if parts[1].get_content_type() != "application/octet-stream":
    fail("binary part type")
if parts[1].get_payload(decode=True) != block:
    fail("binary part differs from the command block")
envelope = parts[0].get_payload(decode=True)
if b'<xop:Include href="cid:id1"' not in envelope:
    fail("no XOP include of id1")
with tempfile.NamedTemporaryFile(suffix=".xml") as f:
    f.write(envelope)
    f.flush()
    r = subprocess.run(["xmllint", "--noout", f.name], capture_output=True)
    if r.returncode != 0:
        fail("envelope not well-formed: " + r.stderr.decode(errors="replace"))
