// Preloaded into test runs under LeakSanitizer: dlclose() leaves every library loaded.
//
// The leak check runs at exit, after the process has unloaded what it loaded on the way
// out. A library that unloads takes its globals with it, so the blocks they pointed to
// look leaked, and their stacks end in an "<unknown module>" that no suppression by library
// name can match. Mesa's GL driver is one: Qt's Wayland plugin reaches it through EGL, and
// eglTerminate() closes it. With every library still mapped, the check sees the process
// as it was while running: what a library's globals hold is reachable, and what our own
// code leaked is still reported with symbols. Nothing else changes: the libraries' exit
// code still runs when the process ends.
extern "C" int dlclose(void* handle) {
    (void)handle;
    return 0;
}
