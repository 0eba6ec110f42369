// Records every WebGL call a page makes on its canvas (#canvas) from its
// first call to its Nth animation frame (window.webglRecordFrames, default
// 400), for webgl_replay.html: each call's name and arguments, typed arrays
// copied, WebGL objects as numbers, and a mark at each animation frame.
// Injected before the page's own scripts (web_replay.py).
'use strict';
(function() {
  var prototype = WebGLRenderingContext.prototype;
  var objects = new Map();
  var recording = window.webglRecording = {
    attributes: null, width: 0, height: 0, frames: 0, calls: [], done: false,
  };
  var framesWanted = window.webglRecordFrames || 400;
  var busy = false; // inside our own calls to the context

  function encoded(value) {
    if (value === null || value === undefined) {
      return {none: 1};
    }
    if (typeof value === 'number' || typeof value === 'string' || typeof value === 'boolean') {
      return {value: value};
    }
    if (ArrayBuffer.isView(value)) {
      return {type: value.constructor.name, items: Array.from(value)};
    }
    if (Array.isArray(value)) {
      return {items: value.slice()};
    }
    if (objects.has(value)) {
      return {object: objects.get(value)};
    }
    return {unknown: String(value)};
  }

  Object.getOwnPropertyNames(prototype).forEach(function(name) {
    var call;
    try {
      call = prototype[name];
    } catch (e) {
      return;
    }
    if (typeof call !== 'function' || name === 'constructor') {
      return;
    }
    prototype[name] = function() {
      var result = call.apply(this, arguments);
      if (busy || recording.done || !this.canvas || this.canvas.id !== 'canvas') {
        return result;
      }
      if (!recording.attributes) {
        busy = true;
        recording.attributes = this.getContextAttributes();
        busy = false;
      }
      recording.width = this.canvas.width;
      recording.height = this.canvas.height;
      var entry = {name: name, args: Array.prototype.map.call(arguments, encoded)};
      if (result && typeof result === 'object' && !ArrayBuffer.isView(result) &&
          !Array.isArray(result) && !objects.has(result) && /WebGL/.test(String(result))) {
        entry.made = objects.size + 1;
        objects.set(result, entry.made);
      }
      recording.calls.push(entry);
      return result;
    };
  });

  var requestFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = function(callback) {
    return requestFrame.call(window, function(time) {
      if (!recording.done) {
        recording.frames += 1;
        recording.calls.push({frame: recording.frames});
        recording.done = recording.frames >= framesWanted;
      }
      return callback(time);
    });
  };
})();
