// The page around the show: starts the program (tembrolis.js) with the query
// string as its command line and the three pictures in its working folder,
// draws its message boxes, says when it has ended, and lets the user take the
// screen, steer the show by touch or bring their own pictures.
//
// A visit without a query string opens on the start screen: "Start" asks the
// browser for fullscreen (the user's gesture that a page needs for it) and
// starts the program, whose display mode is then the fullscreen's answer;
// "Start in the page" starts it as ?window does. A query string starts the
// program at once, as a command line does.
//
// What the window-system layer (src/winapi/web/) calls, as Module.page:
//   messageBox(caption, text, buttons) -> Promise of IDOK (1), IDYES (6) or IDNO (7);
//     buttons 0 is OK, 1 is Yes/No
//   windowShown(title), windowGone()
//   frameShown() -> a Promise, or nothing: after each display frame the show presents
//   takeScreen(width, height) -> Promise of whether the page holds the screen
//     (the browser granted the fullscreen asked for at the start)
//   giveScreenBack(): the display mode is over
'use strict';

(function() {
    // The particle, the banner and the logo: the build writes in their names.
    var kPictureNames =
        ['@show_particle_picture@', '@show_banner_picture@', '@show_logo_picture@'];
    var kIdOk = 1, kIdYes = 6, kIdNo = 7;
    var kStoreName = 'tembrolis-pictures';

    var canvas = document.getElementById('canvas');
    var show = document.getElementById('show');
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
            setTimeout(keepOfflineCopy, 0);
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
    var lastErrorLine = '';

    function standardErrorLine(text) {
        console.error(text);
        lastErrorLine = text;
        showLine(text);
        noteKeptPicture(text);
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
        document.getElementById('start-screen').hidden = true;
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(function() {});
        }
        if (!windowWasShown && output.length > 0) {
            showLine(output.join('\n'));
        }
        document.getElementById('ended').textContent = text;
        // Why, where it is seen: the lines below may be off the screen.
        var why = document.getElementById('ending-why');
        why.textContent = lastErrorLine;
        why.hidden = lastErrorLine === '';
        document.getElementById('ending').hidden = false;
        document.getElementById('again').focus();
    }

    // A new version waiting in the service worker takes over first: the show
    // has ended, so nothing of the old one is still running.
    var waitingVersion = null;

    document.getElementById('again').onclick = function() {
        if (waitingVersion && navigator.serviceWorker.controller) {
            navigator.serviceWorker.addEventListener('controllerchange', function() {
                location.reload();
            });
            waitingVersion.postMessage('take over');
            return;
        }
        location.reload();
    };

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
    canvas.addEventListener('webglcontextrestored', function() {
        // The page comes back as it was started, without the start screen: in
        // the page where it ran there, else the fullscreen start, which now
        // has no gesture of the user's and so asks the question.
        try {
            sessionStorage.setItem(kRestartKey, JSON.stringify(startedWith || []));
        } catch (error) {
            // no storage: the start screen comes again
        }
        location.reload();
    });

    // ------------------------------------------------------------ fullscreen
    // The picture goes fullscreen with its touch controls (#show).
    fullscreenButton.onclick = function() {
        askFullscreen();
        canvas.focus({preventScroll: true});
    };

    // Asks for fullscreen (only a user's gesture may): a Promise of whether it
    // was granted. In fullscreen the browser may let the page keep Esc
    // (Keyboard Lock): Esc then ends the show as on the desktop.
    function askFullscreen() {
        var request = show.requestFullscreen || show.webkitRequestFullscreen;
        if (!request) {
            return Promise.resolve(false);
        }
        var asked;
        try {
            asked = Promise.resolve(request.call(show, {navigationUI: 'hide'}));
        } catch (error) {
            asked = Promise.reject(error);
        }
        return asked.then(function() {
            if (document.fullscreenElement !== show) {
                return false;
            }
            return keepEsc().then(function() { return true; });
        }, function() { return false; });
    }

    var escKept = false;

    function keepEsc() {
        if (!navigator.keyboard || !navigator.keyboard.lock) {
            escKept = false;
            return Promise.resolve();
        }
        return navigator.keyboard.lock(['Escape']).then(function() { escKept = true; },
                                                         function() { escKept = false; });
    }

    // What leaving fullscreen does, said where the browser keeps Esc for that.
    document.addEventListener('fullscreenchange', function() {
        var note = document.getElementById('fullscreen-note');
        if (document.fullscreenElement === show) {
            note.textContent = escKept
                ? 'In fullscreen Esc ends the show; hold Esc to leave fullscreen.'
                : 'Esc leaves fullscreen: the show goes on in the page, and Esc there, or ' +
                  'End, ends it.';
            note.hidden = false;
        } else {
            document.body.classList.remove('mode');
        }
    });

    // The keys go to the canvas: a click anywhere but on a control gives it back.
    document.addEventListener('mousedown', function(event) {
        if (windowWasShown && !event.target.closest('button, input, label, dialog, a')) {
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

    // The three in one transaction of one connection: each opening of the
    // store is a round trip to the browser on the way to the first frame.
    function storedPictures() {
        var found = {};
        return openStore().then(function(db) {
            return new Promise(function(resolve, reject) {
                var transaction = db.transaction('pictures', 'readonly');
                var store = transaction.objectStore('pictures');
                kPictureNames.forEach(function(name) {
                    store.get(name).onsuccess = function(event) {
                        found[name] = event.target.result || null;
                    };
                });
                transaction.oncomplete = function() { resolve(found); };
                transaction.onerror = function() { reject(transaction.error); };
            });
        }).catch(function() { return found; });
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

    // The user's pictures in use, by the name they stand for: their file names.
    var keptPictures = {};

    // A line about a picture that is the user's own ("tembrolis: zil3.bmp:
    // ...") ends every start until it goes: say whose it is and the way back.
    function noteKeptPicture(text) {
        kPictureNames.forEach(function(name) {
            if (!keptPictures[name] || text.indexOf(': ' + name + ':') < 0) {
                return;
            }
            var box = document.querySelector('.slot[data-name="' + name + '"] .what').textContent;
            var note = document.getElementById('picture-note');
            note.textContent = box + ' (' + name + ') is your own picture ' + keptPictures[name] +
                               ', kept in this browser. "Back to the default pictures" below ' +
                               'puts the default one back.';
            note.hidden = false;
        });
    }

    // The defaults are fetched while the store is read, and left unused where
    // the user has a picture of their own.
    function gatherPictures() {
        var defaults = kPictureNames.map(fetchDefault);
        return storedPictures().then(function(stored) {
            return Promise.all(kPictureNames.map(function(name, index) {
                var slotText = document.querySelector('.slot[data-name="' + name + '"] .chosen');
                if (stored[name]) {
                    keptPictures[name] = stored[name].fileName;
                    slotText.textContent = 'yours: ' + stored[name].fileName;
                    return stored[name].bytes;
                }
                slotText.textContent = 'default (' + name + ')';
                return defaults[index];
            }));
        });
    }


    // ------------------------------------------------------------ touch controls
    // Every key the show knows, as buttons (#pad-arrows, #pad-keys) for touch,
    // pen and mouse: pressing one gives the canvas the key's own keydown, and
    // letting go (or the pointer lost) its keyup, so the show sees the same
    // messages as from the keyboard: a held arrow steps on every pass, two held
    // at once both act. Shown on touch screens until a keyboard is seen, and
    // wherever the user asks for them.
    var pads = document.querySelectorAll('.pad');
    var padToggle = document.getElementById('pad-toggle');
    var padsChosen = null; // the user's own choice (the toggle), once made

    function showPads(shown) {
        document.body.classList.toggle('pads', shown);
        padToggle.setAttribute('aria-pressed', shown ? 'true' : 'false');
    }

    function sendKey(button, down) {
        canvas.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup', {
            key: button.dataset.key, code: button.dataset.code, bubbles: true, cancelable: true}));
    }

    function padButton(event) {
        return event.target.closest ? event.target.closest('.pad button') : null;
    }

    function letGo(event) {
        var button = padButton(event);
        if (!button || !button.pointers || !button.pointers.has(event.pointerId)) {
            return;
        }
        button.pointers.delete(event.pointerId);
        if (button.pointers.size === 0) {
            button.classList.remove('held');
            sendKey(button, false);
        }
    }

    Array.prototype.forEach.call(pads, function(pad) {
        pad.addEventListener('pointerdown', function(event) {
            var button = padButton(event);
            if (!button) {
                return;
            }
            event.preventDefault(); // no focus taken from the canvas, no text picked
            button.pointers = button.pointers || new Set();
            if (button.pointers.has(event.pointerId)) {
                return;
            }
            try {
                button.setPointerCapture(event.pointerId);
            } catch (error) {
                // a pointer that is already gone: its up comes all the same
            }
            button.pointers.add(event.pointerId);
            if (button.pointers.size === 1) {
                button.classList.add('held');
                sendKey(button, true);
            }
        });
        ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function(type) {
            pad.addEventListener(type, letGo);
        });
        // Touches on the controls neither scroll, zoom, nor click.
        pad.addEventListener('touchstart', function(event) { event.preventDefault(); },
                             {passive: false});
        pad.addEventListener('mousedown', function(event) { event.preventDefault(); });
        pad.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    });

    padToggle.onclick = function() {
        padsChosen = !document.body.classList.contains('pads');
        showPads(padsChosen);
        if (windowWasShown) {
            canvas.focus({preventScroll: true}); // the keys stay the show's
        }
    };

    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    showPads(!!coarse);
    document.addEventListener('pointerdown', function(event) {
        if (padsChosen === null && (event.pointerType === 'touch' || event.pointerType === 'pen')) {
            showPads(true);
        }
    }, true);
    document.addEventListener('keydown', function(event) {
        if (padsChosen === null && event.isTrusted && !event.target.closest('dialog')) {
            showPads(false); // a keyboard: the keys are at hand
        }
    }, true);

    // A drag or pinch over the picture moves nothing on the page.
    document.getElementById('stage').addEventListener('touchmove', function(event) {
        event.preventDefault();
    }, {passive: false});

    // ------------------------------------------------------------ layout
    // ?geometry=WxH asks for a window whose inside is W x H: the canvas takes
    // that shape and, where the screen has room, that size in CSS pixels, so
    // that its drawing buffer (displayed size times the pixel ratio) is W x H
    // at a ratio of 1. The program itself checks the value.
    var geometry = /(?:^\?|&)geometry=(\d+)x(\d+)(?:&|$)/.exec(location.search);
    if (geometry && +geometry[1] > 0 && +geometry[2] > 0) {
        var rootStyle = document.documentElement.style;
        rootStyle.setProperty('--aspect-w', geometry[1]);
        rootStyle.setProperty('--aspect-h', geometry[2]);
        rootStyle.setProperty('--stage-max', geometry[1] + 'px');
    }

    // The canvas fits between the top line and the row of buttons, whose
    // heights depend on the screen's width and the fonts: measured here.
    function measureLayout() {
        var root = document.documentElement.style;
        root.setProperty('--head', document.getElementById('top').getBoundingClientRect().height +
                                   'px');
        root.setProperty('--bar', document.getElementById('controls').getBoundingClientRect()
                                      .height + 'px');
    }
    measureLayout();
    if (typeof ResizeObserver !== 'undefined') {
        var layoutObserver = new ResizeObserver(measureLayout);
        layoutObserver.observe(document.getElementById('top'));
        layoutObserver.observe(document.getElementById('controls'));
    }

    // ------------------------------------------------------------ offline
    // The service worker keeps the site for offline visits; a new version it
    // has fetched waits for the next visit, as the page says. It fetches the
    // whole site, so it comes once the show draws (or the start screen has
    // waited a while), not while the show itself is being fetched.
    var kOfflineCopyDelayMs = 3000;
    var offlineCopyAsked = false;

    function keepOfflineCopy() {
        if (offlineCopyAsked || !('serviceWorker' in navigator) || !window.isSecureContext) {
            return;
        }
        offlineCopyAsked = true;
        navigator.serviceWorker.register('service_worker.js').then(function(registration) {
            function noteWaiting() {
                if (registration.waiting && navigator.serviceWorker.controller) {
                    waitingVersion = registration.waiting;
                    document.getElementById('update-note').hidden = false;
                }
            }
            noteWaiting();
            registration.addEventListener('updatefound', function() {
                var worker = registration.installing;
                if (worker) {
                    worker.addEventListener('statechange', noteWaiting);
                }
            });
        }).catch(function(error) { console.warn('tembrolis: no offline copy: ' + error); });
    }
    setTimeout(keepOfflineCopy, kOfflineCopyDelayMs);

    // ------------------------------------------------------------ the screen
    // Start's fullscreen request: the display mode's answer (null: none asked).
    var fullscreenAsked = null;

    function takeScreen() {
        if (!fullscreenAsked) {
            return Promise.resolve(false);
        }
        return fullscreenAsked.then(function(granted) {
            granted = granted && document.fullscreenElement === show;
            document.body.classList.toggle('mode', granted);
            return granted;
        });
    }

    function giveScreenBack() {
        document.body.classList.remove('mode');
        if (document.fullscreenElement) {
            document.exitFullscreen().catch(function() {});
        }
    }

    // ------------------------------------------------------------ the start
    // The show's WebGL context, made here as the layer's EGL asks for it (no
    // alpha, a depth buffer, no stencil, no antialiasing) and handed to the
    // program (Module.preinitializedWebGLContext): whether the browser has
    // WebGL is learnt without a context of the page's own.
    var kShowContextAttributes = {alpha: false, depth: true, stencil: false, antialias: false};

    function showContext() {
        if (location.search.length > 1) {
            fitDrawingBuffer();
        }
        try {
            return canvas.getContext('webgl', kShowContextAttributes) ||
                   canvas.getContext('experimental-webgl', kShowContextAttributes);
        } catch (error) {
            return null;
        }
    }

    // A program started at once from the query string shows its window in
    // the page, whose drawing buffer the layer makes the displayed size times
    // the pixel ratio, rounded: made so here, before the context, the buffer
    // is not made again as the window is shown (which, in a fresh browser,
    // costs about 200 ms).
    function fitDrawingBuffer() {
        var box = canvas.getBoundingClientRect();
        if (box.width >= 1 && box.height >= 1) {
            canvas.width = Math.max(1, Math.floor(box.width * devicePixelRatio + 0.5));
            canvas.height = Math.max(1, Math.floor(box.height * devicePixelRatio + 0.5));
        }
    }

    // The words the show was started with beyond the query's, kept for a
    // start again by itself after the browser gives a lost context back.
    var kRestartKey = 'tembrolis-restart';
    var startedWith = null;

    // The program is fetched and compiled while the pictures are gathered;
    // its start waits for them (a run dependency of the runtime's).
    function start(context, picturesGathered, extraArguments) {
        startedWith = extraArguments;
        document.getElementById('start-screen').hidden = true;
        window.Module = {
            canvas: canvas,
            preinitializedWebGLContext: context,
            arguments: queryArguments(location.search).concat(extraArguments || []),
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
                takeScreen: takeScreen,
                giveScreenBack: giveScreenBack,
            },
        };
        var script = document.createElement('script');
        script.src = 'tembrolis.js';
        document.body.appendChild(script);
    }

    // The start screen, or at once for a command line in the query string.
    function offerStart(context, picturesGathered) {
        if (location.search.length > 1) {
            start(context, picturesGathered);
            return;
        }
        var restart = null;
        try {
            restart = sessionStorage.getItem(kRestartKey);
            sessionStorage.removeItem(kRestartKey);
        } catch (error) {
            restart = null;
        }
        if (restart !== null) {
            start(context, picturesGathered, JSON.parse(restart));
            return;
        }
        var startButton = document.getElementById('start');
        var inPageButton = document.getElementById('start-in-page');
        startButton.onclick = function() {
            fullscreenAsked = askFullscreen();
            start(context, picturesGathered);
        };
        inPageButton.onclick = function() { start(context, picturesGathered, ['--window']); };
        startButton.disabled = false;
        inPageButton.disabled = false;
        startButton.focus({preventScroll: true});
    }

    // The pictures' fetches go out before the context is made, which holds
    // the page for a while.
    var picturesGathered = gatherPictures();
    var context = showContext();
    if (!context) {
        document.getElementById('no-webgl').hidden = false;
        show.hidden = true;
        document.getElementById('controls').hidden = true;
        console.error('tembrolis: no WebGL in this browser');
        return;
    }
    offerStart(context, picturesGathered);
})();
