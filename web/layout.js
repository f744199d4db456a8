// Where the page puts things, again at every change of the viewport, the
// screen, the input in use or the panel's content:
//  - the picture, in full screen as large as the viewport allows: the
//    largest whole enlargement with crisp pixels, as long as it leaves no
//    more than a third of the viewport's shorter side unused; otherwise (and
//    in portrait, where it fills the width) fitted to the viewport and drawn
//    "sharp bilinear" (enlarged by the next whole factor with nearest
//    sampling onto a second canvas, which the browser smooths down to its
//    size as it shows it), so that pixels stay crisp and even;
//  - the panel (the message, the replay note, help for the input in use,
//    notes, the update offer, the table form) below or beside the picture,
//    never over it: where it does not fit, the picture is made smaller
//    until it does (only where even the smallest leaves no room does the
//    panel's news go over the top of the picture, without the help);
//  - the touch controls (while they are shown) outside the picture where
//    the viewport has room: close below it in portrait, beside it in
//    landscape; where there is none, over it, half transparent and above the
//    base's row. END and SHOT, the small ones, sit in the top corners, away
//    from the thumbs; END ends the game only when touched twice.
'use strict';

(() => {
  const canvas = document.getElementById('zo-canvas');
  const view = document.getElementById('zo-view');
  const viewContext = view.getContext('2d', { alpha: false });
  const touch = document.getElementById('zo-touch');
  const groups = { left: document.getElementById('zo-left'), right: document.getElementById('zo-right'),
    extra: document.getElementById('zo-extra'), end: document.getElementById('zo-end') };
  const panel = document.getElementById('zo-panel');
  const message = document.getElementById('zo-message');
  const margin = 10;
  const gap = 10;  // between touch controls, as the style sheet's
  const panelSide = 180;  // the least width beside the picture that takes the panel
  const baseRowTop = 0.78;  // the share of the picture's height above the bunkers and the base

  // The safe area (notches and rounded corners), read from CSS.
  const probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;padding:env(safe-area-inset-top) ' +
    'env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
  document.body.appendChild(probe);
  function safeArea() {
    const style = getComputedStyle(probe);
    const px = (v) => parseFloat(v) || 0;
    return { top: px(style.paddingTop), right: px(style.paddingRight), bottom: px(style.paddingBottom),
      left: px(style.paddingLeft) };
  }

  // The picture's enlargement for a viewport of w x h.
  function pictureScale(picture, w, h) {
    if (!picture.fullScreen) return 1;
    const fit = Math.min(w / picture.width, h / picture.height);
    if (w <= h) return fit;
    const whole = Math.max(1, Math.floor(fit));
    return fit < 1 || h - picture.height * whole > h / 3 ? fit : whole;
  }

  // Sharp bilinear: the game's canvas enlarged a whole number of times with
  // nearest sampling onto the view, shown smaller with smoothing.
  function drawView() {
    viewContext.drawImage(canvas, 0, 0, view.width, view.height);
  }

  function showPicture(picture, scale, x, y) {
    const dpr = window.devicePixelRatio || 1;
    const devicePixels = scale * dpr;
    const sharp = Math.abs(devicePixels - Math.round(devicePixels)) > 1e-6;
    const cssWidth = picture.width * scale;
    const cssHeight = picture.height * scale;
    const shown = sharp ? view : canvas;
    canvas.hidden = sharp;
    view.hidden = !sharp;
    if (sharp) {
      const factor = Math.min(8, Math.ceil(devicePixels));
      if (view.width !== picture.width * factor || view.height !== picture.height * factor) {
        view.width = picture.width * factor;
        view.height = picture.height * factor;
      }
      viewContext.imageSmoothingEnabled = false;
      ZoPage.afterShow = drawView;
      drawView();
    } else {
      ZoPage.afterShow = null;
    }
    shown.style.width = cssWidth + 'px';
    shown.style.height = cssHeight + 'px';
    shown.classList.add('placed');
    shown.style.left = x + 'px';
    shown.style.top = y + 'px';
  }

  function place(element, x, y) {
    element.style.left = Math.round(x) + 'px';
    element.style.top = Math.round(y) + 'px';
  }

  const hasNews = () => message.textContent !== '' || document.getElementById('zo-note').textContent !== '' ||
    !document.getElementById('zo-update').hidden || !document.getElementById('zo-send').hidden ||
    !document.getElementById('zo-replay').hidden;

  // The panel's height at `width`, with its help.
  function panelHeight(width) {
    panel.hidden = false;
    panel.classList.remove('no-help', 'over');
    panel.style.width = Math.floor(width) + 'px';
    return panel.offsetHeight;
  }

  // The panel in the box (x, y, width, up to maxHeight); its help is left
  // out where it does not fit. False when not even the rest fits.
  function placePanel(x, y, width, maxHeight) {
    if (panelHeight(width) > maxHeight) panel.classList.add('no-help');
    place(panel, x, y);
    return panel.offsetHeight <= maxHeight || !hasNews();
  }

  // Nowhere else to go: the panel's news (without the help) over the top
  // of the picture, where the score is, away from the base.
  function panelOver(width, area) {
    panel.classList.add('no-help', 'over');
    panel.hidden = !hasNews();
    panel.style.width = Math.floor(width - area.left - area.right) + 'px';
    place(panel, area.left, area.top);
  }

  // Without touch controls: the picture as large as it can be with the
  // whole panel below it or, on a wide screen, beside it. Room for two
  // lines of message is kept while there is none, so that the picture
  // does not shrink when the game ends.
  function placeWithPanel(picture, width, height, area) {
    const lines = 2 * parseFloat(getComputedStyle(panel).lineHeight);
    const reserve = Math.max(0, lines - message.offsetHeight);
    let scale = pictureScale(picture, width, height);
    for (let tries = 0; tries < 4; ++tries) {
      const pw = picture.width * scale;
      const ph = picture.height * scale;
      const x = (width - pw) / 2;
      const panelWidth = Math.min(width - 2 * margin, Math.max(pw, 360));
      const below = panelHeight(panelWidth) + reserve;
      if (ph + gap + below <= height - 2 * margin) {
        const y = Math.min((height - ph) / 2, height - margin - below - gap - ph);
        showPicture(picture, scale, x, y);
        place(panel, (width - panelWidth) / 2, y + ph + gap);
        return;
      }
      const side = width - (x + pw) - 2 * margin;
      if (side >= panelSide && panelHeight(side) + reserve <= ph) {
        showPicture(picture, scale, x, (height - ph) / 2);
        place(panel, x + pw + margin, (height - ph) / 2);
        return;
      }
      // The largest enlargement that leaves the panel's height below the picture.
      const next = (height - 2 * margin - gap - below) / picture.height;
      if (!picture.fullScreen || next >= scale || next < 1) break;
      scale = next;
    }
    scale = picture.fullScreen ? Math.max(1, Math.min(scale, pictureScale(picture, width, height))) : 1;
    const pw = picture.width * scale;
    const ph = picture.height * scale;
    const x = (width - pw) / 2;
    const y = Math.max(0, (height - ph) / 2);
    showPicture(picture, scale, x, y);
    const room = height - (y + ph) - margin;
    if (room < 20 || !placePanel(x, y + ph + 4, pw, room)) panelOver(width, area);
  }

  // The touch controls' size: the button side, in CSS pixels, for the room there is.
  function buttonSide(room) { return Math.max(48, Math.min(84, room)); }

  function layout() {
    const picture = ZoPage.picture;
    const width = window.innerWidth;
    const height = window.innerHeight;
    const area = safeArea();
    // Touch: the controls while they are shown; a phone's picture keeps
    // their place from the start, so that it does not move on the first touch.
    // A watched game takes no input: no controls.
    const played = ZoPage.running && !ZoPage.watchingReplay;
    const touchOn = ZoPage.touchShown && played;
    touch.hidden = !touchOn;
    touch.classList.remove('over');

    if (!played || document.body.dataset.input !== 'touch') {
      placeWithPanel(picture, width, height, area);
      return;
    }

    const scale = pictureScale(picture, width - area.left - area.right, height);
    const pw = picture.width * scale;
    const ph = picture.height * scale;
    let x = area.left + (width - area.left - area.right - pw) / 2;
    let y = (height - ph) / 2;
    // Each group of controls is at most two buttons (with a gap) a side;
    // the room kept for it is that square, whichever screen's set is shown.
    const portrait = height >= width;
    let where = 'over';
    let b = buttonSide(Math.min(width, height) * 0.1);
    if (portrait) {
      b = buttonSide(width * 0.19);
      // The top corners' row (END, SHOT), the picture, the buttons' row close below it, then the panel.
      const corner = area.top + margin + 0.5 * b + margin;
      const row = 2 * b + gap;
      const free = height - area.bottom - corner - ph - margin - row - margin;
      if (free >= 0) {
        where = 'below';
        y = corner + Math.floor(free / 3);
      }
    } else {
      const side = x - Math.max(area.left, area.right) - margin;
      const fits = buttonSide((side - gap) / 2);
      if (2 * fits + gap <= side) {
        where = 'beside';
        b = fits;
      }
    }
    touch.style.setProperty('--b', b + 'px');
    showPicture(picture, scale, x, y);
    const block = 2 * b + gap;
    const size = (group) => ({ w: group.offsetWidth, h: group.offsetHeight });
    const left = size(groups.left);
    const right = size(groups.right);
    const extra = size(groups.extra);
    const end = size(groups.end);
    const top = area.top + margin;

    if (where === 'below') {
      place(groups.end, area.left + margin, top);
      place(groups.extra, width - area.right - margin - extra.w, top);
      const row = y + ph + margin;
      const rowHeight = Math.max(left.h, right.h, 1.3 * b);
      place(groups.left, area.left + margin, row + (rowHeight - left.h) / 2);
      place(groups.right, width - area.right - margin - right.w, row + (rowHeight - right.h) / 2);
      const panelTop = row + rowHeight + margin;
      if (!placePanel(area.left + margin, panelTop, width - area.left - area.right - 2 * margin,
        height - area.bottom - margin - panelTop)) panelOver(width, area);
    } else if (where === 'beside') {
      const columnLeft = Math.max(area.left, margin);
      const columnWidth = x - margin - columnLeft;
      const bottom = height - area.bottom - margin;
      place(groups.end, columnLeft + (columnWidth - end.w) / 2, top);
      place(groups.left, columnLeft + (columnWidth - left.w) / 2, bottom - left.h);
      place(groups.right, x + pw + margin + (columnWidth - right.w) / 2, bottom - right.h);
      place(groups.extra, x + pw + margin + (columnWidth - extra.w) / 2, top);
      const panelTop = top + end.h + margin;
      if (!placePanel(columnLeft, panelTop, columnWidth, bottom - block - margin - panelTop)) {
        panelOver(width, area);
      }
    } else {
      // Over the picture, half transparent, the groups' bottoms above the base's row.
      touch.classList.add('over');
      const bottom = y + ph * baseRowTop;
      place(groups.left, x + margin, bottom - left.h);
      place(groups.right, x + pw - margin - right.w, bottom - right.h);
      place(groups.extra, x + pw - margin - extra.w, bottom - block - margin - extra.h);
      place(groups.end, x + margin, y + margin);
      panelOver(width, area);
    }
  }

  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  window.addEventListener('zo-relayout', layout);
  window.addEventListener('zo-screen', layout);
  layout();
})();
