// Test binaries under node see the host's environment (content folders, SDL
// drivers), as they do on the desktop; emscripten starts with its own.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
});
