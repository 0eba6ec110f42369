// The page around the show: starts the program (tembrolis.js) with the query
// string as its command line and the three pictures in its working folder,
// draws its message boxes, says when it has ended, and lets the user take the
// screen or bring their own pictures.
//
// What the window-system layer (src/winapi/web/) calls, as Module.page:
//   messageBox(caption, text, buttons) -> Promise of IDOK (1), IDYES (6) or IDNO (7);
//     buttons 0 is OK, 1 is Yes/No
//   windowShown(title), windowGone()
//   frameShown() -> a Promise, or nothing: after each display frame the show presents
'use strict';

(function() {
    var kPictureNames = ['zil3.bmp', 'Ombrel.bmp', 'zillogo.bmp'];
    var kIdOk = 1, kIdYes = 6, kIdNo = 7;
    var kStoreName = 'tembrolis-pictures';

    var canvas = document.getElementById('canvas');
    var fullscreenButton = document.getElementById('fullscreen');
    var lines = document.getElementById('lines');
    var frameRate = document.getElementById('frame-rate');
    var windowWasShown = false;
    var output = [];

    // ------------------------------------------------------------ test hook
    // The browser tests stop the show inside its swap at a given frame (set
    // holdAtFrame before answering the question) and read its state there;
    // release() lets it go on. The benchmark reads when the first frame came.
    var showTest = window.showTest =
        {holdAtFrame: 0, framesShown: 0, firstFrameAt: null, held: false, release: null};

    function frameShown() {
        showTest.framesShown += 1;
        if (showTest.firstFrameAt === null) {
            showTest.firstFrameAt = performance.now();
        }
        if (showTest.holdAtFrame === 0 || showTest.framesShown !== showTest.holdAtFrame) {
            return null;
        }
        return new Promise(function(resolve) {
            showTest.held = true;
            showTest.release = function() {
                showTest.held = false;
                showTest.release = null;
                resolve();
            };
        });
    }

    // ------------------------------------------------------------ lines
    function showLine(text) {
        lines.hidden = false;
        lines.textContent += text + '\n';
    }

    // Every line of the program's standard output comes here. --show-fps
    // lines come every few seconds; an overlay over the canvas would draw them
    // here.
    // A --show-fps line ("N frames in 5.0 seconds = X FPS") is also shown over
    // the canvas, where the show is watched.
    var kFrameRateLine = / frames in .* seconds = .* FPS$/;

    function standardOutputLine(text) {
        console.log(text);
        if (windowWasShown && kFrameRateLine.test(text)) {
            frameRate.textContent = text;
            frameRate.hidden = false;
        }
        if (!windowWasShown) {
            output.push(text); // --help, --version: shown if the program ends so
        }
    }

    // The program's error stream is shown on the page ("tembrolis: zil3.bmp:
    // ..."): its lines tell why the show ended.
    function standardErrorLine(text) {
        console.error(text);
        showLine(text);
    }

    // The program's two streams, byte by byte, as lines (UTF-8). The
    // runtime's own notes (Module.print, Module.printErr) go to the console only.
    function lineStream(deliver) {
        var bytes = [];
        return function(code) {
            if (code === null || code === 10) {
                if (code === 10 || bytes.length > 0) {
                    deliver(new TextDecoder().decode(new Uint8Array(bytes)));
                }
                bytes = [];
            } else {
                bytes.push(code & 0xFF);
            }
        };
    }

    // ------------------------------------------------------------ message boxes
    var box = document.getElementById('box');

    function messageBox(caption, text, buttons) {
        return new Promise(function(resolve) {
            document.getElementById('box-caption').textContent = caption;
            document.getElementById('box-text').textContent = text;
            var row = document.getElementById('box-buttons');
            row.textContent = '';
            var choices = buttons === 1 ? [['Yes', kIdYes], ['No', kIdNo]] : [['OK', kIdOk]];
            var answered = false;
            function answer(id) {
                answered = true;
                box.onclose = null;
                box.oncancel = null;
                box.close();
                canvas.focus({preventScroll: true});
                resolve(id);
            }
            choices.forEach(function(choice) {
                var button = document.createElement('button');
                button.type = 'button';
                button.textContent = choice[0];
                button.onclick = function() { answer(choice[1]); };
                row.appendChild(button);
            });
            // Esc answers a box with only OK; a Yes/No question waits for its answer.
            box.oncancel = function(event) {
                if (buttons !== 1) {
                    return;
                }
                event.preventDefault();
            };
            // A close event of the box before (queued as it closed) finds this
            // one open, and is not for it.
            box.onclose = function() {
                if (answered || box.open) {
                    return;
                }
                if (buttons === 1) {
                    box.showModal();
                } else {
                    answer(kIdOk);
                }
            };
            box.showModal();
            row.firstChild.focus();
        });
    }

    // ------------------------------------------------------------ the end
    function ended(text) {
        fullscreenButton.disabled = true;
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(function() {});
        }
        if (!windowWasShown && output.length > 0) {
            showLine(output.join('\n'));
        }
        document.getElementById('ended').textContent = text;
        document.getElementById('ending').hidden = false;
        document.getElementById('again').focus();
    }

    document.getElementById('again').onclick = function() { location.reload(); };

    // The program's end inside a resumed wait is its exit (the runtime's
    // ExitStatus), which onExit has told; anything else that no one handled
    // is said on the page.
    window.addEventListener('unhandledrejection', function(event) {
        event.preventDefault();
        var reason = event.reason;
        if (reason && reason.name === 'ExitStatus') {
            return;
        }
        console.error('tembrolis page:', reason);
        showLine('tembrolis page: ' + (reason && reason.message ? reason.message : reason));
    });

    // A lost WebGL context ends the show (the layer says so); the browser
    // gives it back only to a page that took the loss, and then the show
    // starts again.
    canvas.addEventListener('webglcontextlost', function(event) { event.preventDefault(); });
    canvas.addEventListener('webglcontextrestored', function() { location.reload(); });

    // ------------------------------------------------------------ fullscreen
    fullscreenButton.onclick = function() {
        var request = canvas.requestFullscreen || canvas.webkitRequestFullscreen;
        if (request) {
            Promise.resolve(request.call(canvas)).catch(function() {});
        }
        canvas.focus({preventScroll: true});
    };

    // The keys go to the canvas: a click anywhere but on a control gives it back.
    document.addEventListener('mousedown', function(event) {
        if (windowWasShown && !event.target.closest('button, input, label, dialog')) {
            event.preventDefault();
            canvas.focus({preventScroll: true});
        }
    });

    // ------------------------------------------------------------ pictures
    // The user's own pictures are kept in the browser (IndexedDB) under the
    // name they stand for, so that they survive the page's reload.
    function openStore() {
        return new Promise(function(resolve, reject) {
            if (!window.indexedDB) {
                reject(new Error('no IndexedDB'));
                return;
            }
            var request = indexedDB.open(kStoreName, 1);
            request.onupgradeneeded = function() { request.result.createObjectStore('pictures'); };
            request.onsuccess = function() { resolve(request.result); };
            request.onerror = function() { reject(request.error); };
        });
    }

    function storeAction(mode, act) {
        return openStore().then(function(db) {
            return new Promise(function(resolve, reject) {
                var transaction = db.transaction('pictures', mode);
                var result = act(transaction.objectStore('pictures'));
                transaction.oncomplete = function() { resolve(result.result); };
                transaction.onerror = function() { reject(transaction.error); };
            });
        });
    }

    function storedPictures() {
        var found = {};
        return Promise.all(kPictureNames.map(function(name) {
            return storeAction('readonly', function(store) { return store.get(name); })
                .then(function(entry) { found[name] = entry || null; });
        })).then(function() { return found; }).catch(function() { return found; });
    }

    function choosePicture(name, file) {
        file.arrayBuffer().then(function(bytes) {
            var entry = {fileName: file.name, bytes: bytes};
            return storeAction('readwrite', function(store) { return store.put(entry, name); });
        }).then(function() { location.reload(); }, function(error) {
            showLine('The picture could not be kept: ' + error);
        });
    }

    document.getElementById('defaults').onclick = function() {
        storeAction('readwrite', function(store) { return store.clear(); })
            .then(function() { location.reload(); }, function() { location.reload(); });
    };

    Array.prototype.forEach.call(document.querySelectorAll('.slot'), function(slot) {
        var name = slot.dataset.name;
        slot.querySelector('input').onchange = function(event) {
            if (event.target.files.length > 0) {
                choosePicture(name, event.target.files[0]);
            }
        };
        slot.addEventListener('dragover', function(event) {
            event.preventDefault();
            slot.classList.add('over');
        });
        slot.addEventListener('dragleave', function() { slot.classList.remove('over'); });
        slot.addEventListener('drop', function(event) {
            event.preventDefault();
            slot.classList.remove('over');
            if (event.dataTransfer && event.dataTransfer.files.length > 0) {
                choosePicture(name, event.dataTransfer.files[0]);
            }
        });
    });

    // The default picture from beside the page; a missing one stays missing,
    // and the program says so as it would of a missing file.
    function fetchDefault(name) {
        return fetch(name, {cache: 'no-cache'}).then(function(response) {
            return response.ok ? response.arrayBuffer() : null;
        }).catch(function() { return null; });
    }

    // The defaults are fetched while the store is read, and left unused where
    // the user has a picture of their own.
    function gatherPictures() {
        var defaults = kPictureNames.map(fetchDefault);
        return storedPictures().then(function(stored) {
            return Promise.all(kPictureNames.map(function(name, index) {
                var slotText = document.querySelector('.slot[data-name="' + name + '"] .chosen');
                if (stored[name]) {
                    slotText.textContent = 'yours: ' + stored[name].fileName;
                    return stored[name].bytes;
                }
                slotText.textContent = 'default (' + name + ')';
                return defaults[index];
            }));
        });
    }

    // ------------------------------------------------------------ the start
    // The show's WebGL context, made here as the layer's EGL asks for it (no
    // alpha, a depth buffer, no stencil, no antialiasing) and handed to the
    // program (Module.preinitializedWebGLContext): whether the browser has
    // WebGL is learnt without a context of the page's own.
    var kShowContextAttributes = {alpha: false, depth: true, stencil: false, antialias: false};

    function showContext() {
        try {
            return canvas.getContext('webgl', kShowContextAttributes) ||
                   canvas.getContext('experimental-webgl', kShowContextAttributes);
        } catch (error) {
            return null;
        }
    }

    // The program is fetched and compiled while the pictures are gathered;
    // its start waits for them (a run dependency of the runtime's).
    function start(context, picturesGathered) {
        window.Module = {
            canvas: canvas,
            preinitializedWebGLContext: context,
            arguments: queryArguments(location.search),
            print: function(text) { console.log(text); },
            printErr: function(text) { console.warn(text); },
            preRun: [function() {
                FS.init(null, lineStream(standardOutputLine), lineStream(standardErrorLine));
                addRunDependency('pictures');
                picturesGathered.then(function(pictures) {
                    kPictureNames.forEach(function(name, index) {
                        if (pictures[index] !== null) {
                            FS.writeFile(name, new Uint8Array(pictures[index]));
                        }
                    });
                    removeRunDependency('pictures');
                });
            }],
            onExit: function(code) { ended('The show ended (exit code ' + code + ')'); },
            onAbort: function(what) { ended('The show stopped: ' + what); },
            page: {
                messageBox: messageBox,
                windowShown: function(title) {
                    windowWasShown = true;
                    document.title = title;
                    fullscreenButton.disabled = false;
                    canvas.focus({preventScroll: true});
                },
                windowGone: function() { fullscreenButton.disabled = true; },
                frameShown: frameShown,
            },
        };
        var script = document.createElement('script');
        script.src = 'tembrolis.js';
        document.body.appendChild(script);
    }

    // The pictures' fetches go out before the context is made, which holds
    // the page for a while.
    var picturesGathered = gatherPictures();
    var context = showContext();
    if (!context) {
        document.getElementById('no-webgl').hidden = false;
        document.getElementById('stage').hidden = true;
        document.getElementById('controls').hidden = true;
        console.error('tembrolis: no WebGL in this browser');
        return;
    }
    start(context, picturesGathered);
})();
