// The page half of web::BrowserStorage. Mounting the program's directory on IndexedDB (and
// reading the stored files into it) starts as soon as the program's runtime exists, beside
// the compiling of its code, and BrowserStorage::open() takes the outcome; it would otherwise
// begin only once main() runs. The outcome is '' or the reason the directory is not stored,
// which the page is told at once (Module.kavrinStorageUnavailable).
Module.kavrinMountStorage = function (path) {
  // IDBFS gives up the whole program when the browser has no IndexedDB at all.
  var available = false;
  try {
    available = typeof indexedDB != 'undefined' && !!indexedDB;
  } catch (e) {
    available = false;
  }
  if (!available) return Promise.resolve('this browser offers no IndexedDB here');
  // IDBFS's own handler of a refused database loses the browser's error: it is kept here.
  var refused = null;
  var factory = IDBFS.indexedDB;
  IDBFS.indexedDB = function () {
    var real = factory();
    return real && {
      open: function (name, version) {
        var request = real.open(name, version);
        request.addEventListener('error', function () { refused = request.error; });
        return request;
      },
    };
  };
  try {
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    return Promise.resolve('cannot mount: ' + e);
  }
  return new Promise(function (resolve) {
    FS.syncfs(true, function (error) {
      var why = refused || error;
      resolve(why ? String(why.message || why) : '');
    });
  });
};

// The program's directory, as web_main.cpp names it.
Module.preInit = [].concat(Module.preInit || [], function () {
  var path = '/kavrin';
  var outcome = Module.kavrinMountStorage(path).then(function (reason) {
    if (reason && Module.kavrinStorageUnavailable) Module.kavrinStorageUnavailable(reason);
    return reason;
  });
  Module.kavrinEarlyMount = { path: path, outcome: outcome };
});
