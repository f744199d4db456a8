// The canvas the game draws into: one putImageData a present. layout.js
// places it, and sets afterShow while it shows it through another canvas.
'use strict';

(() => {
  const page = ZoPage;
  const canvas = document.getElementById('zo-canvas');
  const context = canvas.getContext('2d', { alpha: false });

  page.picture = { width: 320, height: 240, fullScreen: false };
  page.afterShow = null;

  page.openDisplay = (width, height, fullScreen) => {
    page.picture = { width, height, fullScreen };
    canvas.width = width;
    canvas.height = height;
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    document.body.classList.toggle('full-screen', fullScreen);
    page.relayout();
    if (page.afterShow) page.afterShow();
  };

  page.show = (rgba, width, height) => {
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height), 0, 0);
    if (page.afterShow) page.afterShow();
  };
})();
