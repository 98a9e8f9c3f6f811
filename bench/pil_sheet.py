#!/usr/bin/python3
"""The print sheet composed the kiosk's way with PIL, the peer of `mirror-bench sheet`:
the photo cover-scaled to W x 1.41 W, the frame over it, a QR box of 17 % of W at the
bottom-right corner, PNG at compress level 6.
  pil_sheet.py PHOTO FRAME OUT [RUNS]  ->  "pil: median X ms, min Y ms, Z bytes"
"""
import io
import math
import statistics
import sys
import time

import qrcode
from PIL import Image, ImageDraw

W = 1080
H = math.ceil(W * 1.41)
QR_TEXT = "http://192.168.1.20:8780/photos/1797362815905-700a526d.png"


def cover(image, width, height):
    scale = max(width / image.width, height / image.height)
    w, h = math.ceil(image.width * scale), math.ceil(image.height * scale)
    scaled = image.resize((w, h), Image.BILINEAR)
    left, top = (w - width) // 2, (h - height) // 2
    return scaled.crop((left, top, left + width, top + height))


def sheet(photo, frame):
    out = cover(photo.convert("RGBA"), W, H)
    out.alpha_composite(cover(frame.convert("RGBA"), W, H))
    box = round(W * 0.17)
    draw = ImageDraw.Draw(out)
    draw.rectangle((W - box, H - box, W - 1, H - 1), fill="white", outline="black")
    qr = qrcode.QRCode(error_correction=qrcode.constants.ERROR_CORRECT_L, border=0)
    qr.add_data(QR_TEXT)
    code = qr.make_image().get_image().convert("RGBA").resize((box - 22, box - 22), Image.NEAREST)
    out.alpha_composite(code, (W - box + 11, H - box + 11))
    return out


def main():
    photo, frame = Image.open(sys.argv[1]), Image.open(sys.argv[2])
    photo.load()
    frame.load()
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    times, size = [], 0
    for _ in range(runs):
        start = time.perf_counter()
        buffer = io.BytesIO()
        sheet(photo, frame).convert("RGB").save(buffer, "PNG", compress_level=6)  # the sheet is opaque
        with open(sys.argv[3], "wb") as f:
            f.write(buffer.getvalue())
        times.append((time.perf_counter() - start) * 1000)
        size = len(buffer.getvalue())
    print(f"pil: median {statistics.median(times):.1f} ms, min {min(times):.1f} ms, {size} bytes")


if __name__ == "__main__":
    main()
