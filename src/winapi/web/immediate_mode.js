// Immediate mode as GL defines it, over Emscripten's emulation of it. The
// emulation writes each glTexCoord/glNormal/glVertex call straight into one
// interleaved vertex stream whose layout the first vertex of a glBegin fixes,
// so it expects every attribute before every vertex; in GL the texture
// coordinate and the normal are current state that holds until changed (the
// cube gives one normal per face). Here they are kept as state, and each
// vertex carries the ones the program has given, always in the same order.
mergeInto(LibraryManager.library, {
  $immediateState: {s: 0, t: 0, nx: 0, ny: 0, nz: 1, texCoordGiven: false, normalGiven: false},

  glTexCoord2f__deps: ['$immediateState'],
  glTexCoord2f__sig: 'vff',
  glTexCoord2f: function(s, t) {
    immediateState.s = s;
    immediateState.t = t;
    immediateState.texCoordGiven = true;
  },

  glNormal3f__deps: ['$immediateState'],
  glNormal3f__sig: 'vfff',
  glNormal3f: function(x, y, z) {
    immediateState.nx = x;
    immediateState.ny = y;
    immediateState.nz = z;
    immediateState.normalGiven = true;
  },

  // Hints are only hints in GL; WebGL 1 knows one of them, and any other
  // (the scene's perspective-correction hint) would be a GL error and a
  // warning in the console.
  glHint__sig: 'vii',
  glHint: function(target, mode) {
    if (target == 0x8192 /* GL_GENERATE_MIPMAP_HINT */) {
      GLctx.hint(target, mode);
    }
  },

  glVertex3f__deps: ['$immediateState', '$GLImmediate'],
  glVertex3f__sig: 'vfff',
  glVertex3f: function(x, y, z) {
    var data = GLImmediate.vertexData;
    if (immediateState.texCoordGiven) {
      data[GLImmediate.vertexCounter++] = immediateState.s;
      data[GLImmediate.vertexCounter++] = immediateState.t;
      GLImmediate.addRendererComponent(GLImmediate.TEXTURE0, 2, GLctx.FLOAT);
    }
    if (immediateState.normalGiven) {
      data[GLImmediate.vertexCounter++] = immediateState.nx;
      data[GLImmediate.vertexCounter++] = immediateState.ny;
      data[GLImmediate.vertexCounter++] = immediateState.nz;
      GLImmediate.addRendererComponent(GLImmediate.NORMAL, 3, GLctx.FLOAT);
    }
    data[GLImmediate.vertexCounter++] = x;
    data[GLImmediate.vertexCounter++] = y;
    data[GLImmediate.vertexCounter++] = z;
    data[GLImmediate.vertexCounter++] = 1;
    GLImmediate.addRendererComponent(GLImmediate.VERTEX, 4, GLctx.FLOAT);
  },
});

// Batched immediate mode. The emulation draws every glBegin/glEnd pair as a
// draw call of its own, and a draw call is what costs in WebGL (the fountain
// is 51 of them a frame). Here a glEnd leaves its run pending, and the next
// glBegin of the same kind of independent primitives (points, lines,
// triangles, quads) with the same vertex layout appends to it, so that a row
// of runs becomes one draw. Any other call the program makes into the runtime
// (every GL call but the vertex data, and every wait that lets the browser
// present) first draws what is pending: the state each run is drawn with is
// the state it was given in, so the frame is the unbatched one pixel for pixel.
// The emulation's own glBegin and glEnd stay as they were, under other names.
(function() {
  var library = LibraryManager.library;
  ['glBegin', 'glEnd'].forEach(function(name) {
    var kept = 'emulated' + name.charAt(0).toUpperCase() + name.slice(1);
    library[kept] = library[name];
    library[kept + '__deps'] = library[name + '__deps'] || [];
  });
})();

mergeInto(LibraryManager.library, {
  // enabled: batching at all (the tests compare with it off); pending: a run
  // ended but not drawn; open: a run being appended to the pending one, whose
  // layout is kept in `pendingLayout` meanwhile.
  $immediateBatch: {
    enabled: true, pending: false, open: false, mergeable: false, pendingLayout: null,
    spare: null,
  },
  // A run is appended only while the pending ones hold fewer vertices than
  // this and fill less than this share of the emulation's vertex buffer: the
  // quads' 16-bit indices stay far inside their range, and the run has most of
  // the buffer to itself, as it would unbatched.
  $immediateBatchLimits: {vertices: 16384, bufferShare: 8},

  $immediateBatchLayout__deps: ['$GLImmediateSetup', '$immediateBatch'],
  $immediateBatchLayout: {
    // The begin/end state of the run being written.
    take: function() {
      return {
        components: GLImmediate.rendererComponents,
        pointer: GLImmediate.rendererComponentPointer,
        attributes: GLImmediate.clientAttributes,
        enabled: GLImmediate.enabledClientAttributes,
      };
    },
    put: function(layout) {
      GLImmediate.rendererComponents = layout.components;
      GLImmediate.rendererComponentPointer = layout.pointer;
      GLImmediate.clientAttributes = layout.attributes;
      GLImmediate.enabledClientAttributes = layout.enabled;
    },
    // A fresh layout for a run, as the emulation's glBegin makes one; the
    // layout of a run merged into the pending one is kept for the next.
    fresh: function() {
      var spare = immediateBatch.spare;
      if (spare) {
        immediateBatch.spare = null;
        spare.components.fill(0);
        spare.pointer = 0;
        spare.enabled.length = 0;
        return spare;
      }
      var components = [];
      for (var i = 0; i < GLImmediate.NUM_ATTRIBUTES; i++) {
        components[i] = 0;
      }
      var attributes = [];
      for (var j = 0; j < GLImmediate.clientAttributes_preBegin.length; j++) {
        attributes.push({});
      }
      return {components: components, pointer: 0, attributes: attributes, enabled: []};
    },
    // Whether every vertex of the run carries every attribute of its layout.
    whole: function(layout) {
      var vertices = layout.components[GLImmediate.VERTEX];
      for (var i = 0; i < GLImmediate.NUM_ATTRIBUTES; i++) {
        if (layout.components[i] && layout.components[i] !== vertices) {
          return false;
        }
      }
      return vertices > 0;
    },
    same: function(a, b) {
      if (a.pointer !== b.pointer) {
        return false;
      }
      for (var i = 0; i < GLImmediate.NUM_ATTRIBUTES; i++) {
        if (!a.components[i] !== !b.components[i]) {
          return false;
        }
        if (a.components[i]) {
          var x = a.attributes[i], y = b.attributes[i];
          if (x.size !== y.size || x.type !== y.type || x.pointer !== y.pointer) {
            return false;
          }
        }
      }
      return true;
    },
  },

  // Whether runs of this mode can be drawn as one: independent primitives only,
  // and only whole ones (a strip, a fan or a loop joins its runs).
  $immediateBatchMergeable__deps: [],
  $immediateBatchMergeable: function(mode, vertices) {
    var perPrimitive = {0: 1 /* POINTS */, 1: 2 /* LINES */, 4: 3 /* TRIANGLES */, 7: 4 /* QUADS */};
    var size = perPrimitive[mode];
    return size !== undefined && vertices % size === 0;
  },

  $immediateBatchFlush__deps: ['$immediateBatch', 'emulatedGlEnd'],
  $immediateBatchFlush: function() {
    if (!immediateBatch.pending) {
      return;
    }
    immediateBatch.pending = false;
    _emulatedGlEnd();
  },

  // Every call from the program into the runtime but glBegin, glEnd and the
  // vertex data draws the pending run first; the wrappers go on before the
  // program is instantiated, so they are what it calls.
  $immediateBatchGuardImports__deps: [
    '$immediateBatch', '$immediateBatchFlush', 'glBegin', 'glEnd', 'glVertex3f', 'glTexCoord2f',
    'glNormal3f'
  ],
  $immediateBatchGuardImports: function() {
    var imports = typeof asmLibraryArg != 'undefined' ? asmLibraryArg : wasmImports;
    var unguarded = [_glBegin, _glEnd, _glVertex3f, _glTexCoord2f, _glNormal3f];
    Object.keys(imports).forEach(function(name) {
      var call = imports[name];
      if (typeof call != 'function' || unguarded.indexOf(call) >= 0) {
        return;
      }
      imports[name] = function() {
        if (immediateBatch.pending && !immediateBatch.open) {
          immediateBatchFlush();
        }
        return call.apply(null, arguments);
      };
    });
  },
  $immediateBatchGuardImports__postset:
      'Module["preInit"] = [immediateBatchGuardImports].concat(Module["preInit"] || []);',

  glBegin__deps: [
    '$GLImmediateSetup', '$immediateBatch', '$immediateBatchLimits', '$immediateBatchLayout', '$immediateBatchFlush',
    '$immediateBatchGuardImports', 'emulatedGlBegin'
  ],
  glBegin: function(mode) {
    var batch = immediateBatch;
    if (batch.pending) {
      if (batch.enabled && mode === GLImmediate.mode && batch.mergeable &&
          GLImmediate.rendererComponents[GLImmediate.VERTEX] < immediateBatchLimits.vertices &&
          GLImmediate.vertexCounter < GLImmediate.tempData.length / immediateBatchLimits.bufferShare) {
        // The new run is written after the pending one, in a layout of its own.
        batch.open = true;
        batch.pendingLayout = immediateBatchLayout.take();
        batch.pendingEnd = GLImmediate.vertexCounter;
        immediateBatchLayout.put(immediateBatchLayout.fresh());
        return;
      }
      immediateBatchFlush();
    }
    _emulatedGlBegin(mode);
  },

  glEnd__deps: [
    '$GLImmediateSetup', '$immediateBatch', '$immediateBatchLayout', '$immediateBatchMergeable', 'emulatedGlEnd',
    'emulatedGlBegin'
  ],
  glEnd: function() {
    var batch = immediateBatch;
    var layout = immediateBatchLayout;
    var run = layout.take();
    if (batch.open) {
      batch.open = false;
      var pending = batch.pendingLayout;
      batch.pendingLayout = null;
      if (layout.whole(run) && layout.same(run, pending)) {
        for (var i = 0; i < GLImmediate.NUM_ATTRIBUTES; i++) {
          pending.components[i] += run.components[i];
        }
        layout.put(pending);
        batch.spare = run;
        batch.mergeable = immediateBatchMergeable(
            GLImmediate.mode, pending.components[GLImmediate.VERTEX]);
        return;
      }
      // Another layout: the pending run is drawn alone and this one waits in
      // its place, as if it had begun after that draw.
      var mode = GLImmediate.mode;
      var data = GLImmediate.tempData.slice(batch.pendingEnd, GLImmediate.vertexCounter);
      layout.put(pending);
      GLImmediate.vertexCounter = batch.pendingEnd;
      batch.pending = false;
      _emulatedGlEnd();
      _emulatedGlBegin(mode);
      GLImmediate.tempData.set(data, 0);
      GLImmediate.vertexCounter = data.length;
      layout.put(run);
    }
    if (!batch.enabled || !layout.whole(run)) {
      batch.pending = false;
      _emulatedGlEnd();
      return;
    }
    batch.pending = true;
    batch.mergeable = immediateBatchMergeable(GLImmediate.mode, run.components[GLImmediate.VERTEX]);
  },
});
