# The files of the browser build's page, which its service worker keeps:
# the page's own (web/), the icons, then what the build makes.
set(page_files index.html page.js picture.js input.js sound.js files.js screenshot.js replay.js hooks.js
  layout.js touch.js offline.js table.js load.js manifest.webmanifest)
set(icons icon-192.png icon-512.png icon-maskable.png)
set(built_files about.html zenthopulas.js zenthopulas.wasm)
