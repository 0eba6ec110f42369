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
