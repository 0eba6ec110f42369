// The layer's two waits on the page: the next display frame and a message
// box's answer. Each stops the program (ASYNCIFY) until the page's promise
// settles and then resumes it as a callback of the runtime's own, so that the
// program's end inside the resumed call (exit(), which throws the runtime's
// ExitStatus) is taken as the program ending, as it is in the runtime's own
// timers, and never left behind as an unhandled rejection.
mergeInto(LibraryManager.library, {
  $resumeAfterPage__deps: ['$Asyncify', '$callUserCallback'],
  $resumeAfterPage: function(start) {
    return Asyncify.handleSleep(function(wakeUp) {
      start().then(function(value) {
        callUserCallback(function() { wakeUp(value); });
      });
    });
  },

  // After the browser's next animation frame; then the page may hold the show
  // (page/show_page.js: the test hook that stops it at a given frame).
  tembrolis_await_display_frame__deps: ['$resumeAfterPage'],
  tembrolis_await_display_frame__sig: 'v',
  tembrolis_await_display_frame: function() {
    return resumeAfterPage(function() {
      return new Promise(function(resolve) {
        requestAnimationFrame(function() { resolve(); });
      }).then(function() {
        return Module.page && Module.page.frameShown ? Module.page.frameShown() : null;
      }).then(function() { return 0; });
    });
  },

  // Resolves to the button pressed (IDOK, IDYES, IDNO), or 0 when the page
  // cannot show a box.
  tembrolis_ask_page__deps: ['$resumeAfterPage'],
  tembrolis_ask_page__sig: 'iiii',
  tembrolis_ask_page: function(text, caption, buttons) {
    return resumeAfterPage(function() {
      if (!Module.page || !Module.page.messageBox) {
        return Promise.resolve(0);
      }
      return Promise.resolve(
          Module.page.messageBox(UTF8ToString(caption), UTF8ToString(text), buttons));
    });
  },
});
