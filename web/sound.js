// Sound through WebAudio: made once the player has pressed a key, clicked
// or touched (browsers start audio only then); sounds played before that
// are not heard. One source a channel, as the desktop's mixer.
'use strict';

(() => {
  const page = ZoPage;
  const sounds = [];   // { rate, channels: [Float32Array...], loop, buffer }
  const sources = [];  // the source playing on each channel
  let audio = null;
  let mix = null;

  function startAudio() {
    if (audio) {
      // Made before the browser allowed sound (a touch is allowed only when it ends).
      if (audio.state === 'suspended') audio.resume().catch(() => {});
      return;
    }
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    try {
      audio = new AudioContextType();
      mix = audio.createGain();
      mix.gain.value = 0.5;  // as the desktop: half volume, so that two sounds overlap without clipping
      mix.connect(audio.destination);
      sounds.forEach(makeBuffer);
    } catch (e) {
      audio = null;
    }
  }

  function makeBuffer(sound) {
    if (!audio || sound.buffer || sound.channels.length === 0) return;
    try {
      const buffer = audio.createBuffer(sound.channels.length, sound.channels[0].length, sound.rate);
      sound.channels.forEach((samples, c) => buffer.copyToChannel(samples, c));
      sound.buffer = buffer;
    } catch (e) {
      sound.buffer = null;
    }
  }

  function stopChannel(channel) {
    const source = sources[channel];
    sources[channel] = null;
    if (source) {
      try { source.stop(); } catch (e) { /* already ended */ }
    }
  }

  window.addEventListener('keydown', startAudio);
  window.addEventListener('pointerdown', startAudio);
  window.addEventListener('touchend', startAudio);
  window.addEventListener('zo-ended', () => page.stopAllSounds());

  page.loadSound = (index, rate, channels, loop) => {
    sounds[index] = { rate, channels, loop, buffer: null };
    makeBuffer(sounds[index]);
  };
  page.playSound = (index, channel) => {
    const sound = sounds[index];
    if (!audio || !sound || !sound.buffer) return;
    stopChannel(channel);
    const source = audio.createBufferSource();
    source.buffer = sound.buffer;
    source.loop = sound.loop;
    source.connect(mix);
    source.onended = () => { if (sources[channel] === source) sources[channel] = null; };
    sources[channel] = source;
    source.start();
  };
  page.stopChannel = stopChannel;
  page.stopAllSounds = () => sources.forEach((s, c) => stopChannel(c));
})();
