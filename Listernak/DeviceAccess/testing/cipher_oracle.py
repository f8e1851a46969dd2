"""Enciphers or deciphers one message with pycryptodome, as the cipher tests' oracle.

usage: cipher_oracle.py CIPHER MODE encrypt|decrypt KEY_HEX IV_HEX DATA_HEX
CIPHER is bf or des3, MODE one of ecb, cbc, cfb, ofb (CFB in 64-bit segments); the result is
printed in hexadecimal.
"""
import sys

from Cryptodome.Cipher import DES3, Blowfish


def main():
    cipher, mode, direction, key, iv, data = sys.argv[1:7]
    module = Blowfish if cipher == "bf" else DES3
    key, iv, data = bytes.fromhex(key), bytes.fromhex(iv), bytes.fromhex(data)
    if mode == "ecb":
        engine = module.new(key, module.MODE_ECB)
    elif mode == "cbc":
        engine = module.new(key, module.MODE_CBC, iv=iv)
    elif mode == "cfb":
        engine = module.new(key, module.MODE_CFB, iv=iv, segment_size=64)
    else:
        engine = module.new(key, module.MODE_OFB, iv=iv)
    out = engine.encrypt(data) if direction == "encrypt" else engine.decrypt(data)
    sys.stdout.write(out.hex())


if __name__ == "__main__":
    main()
