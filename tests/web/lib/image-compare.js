'use strict';
// Compares two frames of equal size: the mean absolute difference of the
// colour channels (0..255) and the share of pixels where some channel
// differs by more than `pixelThreshold`. Writes a difference picture (red
// where pixels differ beyond the threshold, the frame dimmed elsewhere).
const fs = require('fs');
const { PNG } = require('pngjs');

function Decode(buffer) {
  return PNG.sync.read(buffer);
}

function Compare(aBuffer, bBuffer, { pixelThreshold = 48 } = {}) {
  const a = Decode(aBuffer);
  const b = Decode(bBuffer);
  if (a.width !== b.width || a.height !== b.height)
    return { sameSize: false, sizes: `${a.width}x${a.height} against ${b.width}x${b.height}` };
  const diff = new PNG({ width: a.width, height: a.height });
  let sum = 0;
  let differing = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    let worst = 0;
    for (let c = 0; c < 3; ++c) {
      const d = Math.abs(a.data[i + c] - b.data[i + c]);
      sum += d;
      if (d > worst) worst = d;
    }
    const far = worst > pixelThreshold;
    if (far) ++differing;
    const grey = (a.data[i] + a.data[i + 1] + a.data[i + 2]) / 12;
    diff.data[i] = far ? 255 : grey;
    diff.data[i + 1] = far ? 0 : grey;
    diff.data[i + 2] = far ? 0 : grey;
    diff.data[i + 3] = 255;
  }
  const pixels = a.width * a.height;
  return {
    sameSize: true,
    width: a.width,
    height: a.height,
    meanDifference: sum / (pixels * 3),
    differingShare: differing / pixels,
    WriteDiff: (file) => fs.writeFileSync(file, PNG.sync.write(diff)),
  };
}

module.exports = { Compare, Decode };
