// A QR code of a text as PNG bytes: black modules on white with a four-module quiet zone.
import qrcode from 'qrcode-generator';
import { encodePng } from './png.mjs';

export function qrPng(text, scale = 6) {
  const qr = qrcode(0, 'M');
  qr.addData(text);
  qr.make();
  const modules = qr.getModuleCount();
  const quiet = 4;
  const side = (modules + 2 * quiet) * scale;
  const data = new Uint8Array(side * side * 3).fill(255);
  for (let r = 0; r < modules; r++) {
    for (let c = 0; c < modules; c++) {
      if (!qr.isDark(r, c)) continue;
      for (let y = 0; y < scale; y++) {
        const row = ((r + quiet) * scale + y) * side;
        for (let x = 0; x < scale; x++)
          data.fill(0, (row + (c + quiet) * scale + x) * 3, (row + (c + quiet) * scale + x) * 3 + 3);
      }
    }
  }
  return encodePng({ width: side, height: side, channels: 3, data });
}
