// Screenshots (F10, or SHOT by touch): the picture offered as
// screenshot.jpg (quality 0.75) and screenshot.png downloads.
'use strict';

(() => {
  function download(blob, name) {
    if (!blob) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  ZoPage.screenshot = (rgba, width, height) => {
    const shot = document.createElement('canvas');
    shot.width = width;
    shot.height = height;
    shot.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    shot.toBlob((jpeg) => {
      download(jpeg, 'screenshot.jpg');
      shot.toBlob((png) => download(png, 'screenshot.png'), 'image/png');
    }, 'image/jpeg', 0.75);
  };
})();
