// The page hook (linked with --post-js): Module.gameHook answers the browser
// test and the figures script with parsed JSON. The C side is
// PageHookExports.cpp; text crosses through the heap without the runtime's
// string helpers, so the build's exported runtime methods don't matter.
Module['gameHook'] = (function () {
  function exported(name) {
    var f = Module['_game_hook_' + name];
    if (typeof f !== 'function') throw new Error('page hook: game_hook_' + name + ' is not exported');
    return f;
  }
  function answer(ptr) {
    var length = exported('answer_length')();
    // A copy first: TextDecoder refuses views of a shared (threaded) heap.
    return JSON.parse(new TextDecoder().decode(HEAPU8.slice(ptr, ptr + length)));
  }
  function put(text) {
    var bytes = new TextEncoder().encode(String(text));
    if (bytes.length > exported('input_capacity')()) throw new Error('page hook: argument too long');
    HEAPU8.set(bytes, exported('input')());
    return bytes.length;
  }
  return {
    // True once the runtime runs (the World may still be missing: state() is then null).
    ready: function () { return typeof runtimeInitialized !== 'undefined' && runtimeInitialized; },
    state: function () { return answer(exported('state')()); },
    gestures: function (attempt) { return answer(exported('gestures')(attempt | 0)); },
    element: function (name) { return answer(exported('element')(put(name))); },
    openLevel: function (chapter, level) { return answer(exported('open_level')(put(chapter), level | 0)); },
    holdAt: function (seconds) { exported('hold_at')(+seconds); },
    clock: function () { return answer(exported('clock')()); },
    stepTimes: function () { return answer(exported('step_times')()); }
  };
})();
