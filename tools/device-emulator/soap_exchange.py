"""Sends one command block to the device emulator the way a SOAP 1.2 + XOP client does and
prints the HTTP status and the reply command block in hex (an independent peer for tests).

usage: soap_exchange.py PORT PATH BLOCK_HEX
"""
import email.parser
import email.policy
import http.client
import sys
import uuid


def main():
    port, path, block = int(sys.argv[1]), sys.argv[2], bytes.fromhex(sys.argv[3])
    boundary = "uuid:" + str(uuid.uuid4()).upper()
    envelope = (
        '<?xml version="1.0" encoding="UTF-8"?>\r\n'
        '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope">\r\n'
        "<SOAP-ENV:Body>\r\n"
        '<AioCmdBin xmlns="urn:uuid:7BA95E16-D50C-4b41-96AB-923C11E4ED0E">\r\n'
        '<Data xmime4:contentType="application/octet-stream" '
        'xmlns:xmime4="http://www.w3.org/2004/11/xmlmime"><xop:Include href="cid:id1" '
        'xmlns:xop="http://www.w3.org/2004/08/xop/include"/></Data>\r\n'
        "</AioCmdBin>\r\n</SOAP-ENV:Body>\r\n</SOAP-ENV:Envelope>\r\n"
    )
    body = (
        ("--%s\r\nContent-ID: <id0>\r\nContent-Transfer-Encoding: 8bit\r\n"
         'Content-Type: application/xop+xml;charset=utf-8;type="text/xml"\r\n\r\n%s\r\n'
         "--%s\r\nContent-ID: <id1>\r\nContent-Transfer-Encoding: binary\r\n"
         "Content-Type: application/octet-stream\r\n\r\n") % (boundary, envelope, boundary)
    ).encode() + block + ("\r\n--%s--\r\n" % boundary).encode()
    content_type = ('Multipart/Related;boundary="%s";start="<id0>";start-info="text/xml";'
                    'type="application/xop+xml"' % boundary)
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    conn.request("POST", "/" + path, body=body,
                 headers={"Content-Type": content_type, "User-Agent": "ScanIPTrans"})
    reply = conn.getresponse()
    data = reply.read()
    print("STATUS %d" % reply.status)
    if reply.status != 200:
        print("BODY " + data.decode("utf-8", "replace"))
        return
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + reply.getheader("Content-Type").encode() + b"\r\n\r\n" + data)
    parts = list(message.iter_parts())
    root = parts[0].get_content()
    if isinstance(root, bytes):
        root = root.decode()
    cid = root.split('href="cid:')[1].split('"')[0]
    for part in parts[1:]:
        if part["Content-ID"].strip("<> ").lower() == cid.lower():
            print("BLOCK " + part.get_payload(decode=True).hex())
            return
    print("NO BLOCK")


main()
